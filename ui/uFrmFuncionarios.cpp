/*
 * Shows the staff list in a table and lets the operator authorise or revoke the selected people. A
 * timer calls Atualizar every few seconds: it reads the list through FFuncionarios, updates the
 * status line, and hands the rows to Preencher only when they differ from FMostrados, the copy of
 * what the grid shows. Preencher rebuilds the grid and restores the selection by identifier.
 * Aplicar reads that selection through Selecionados, asks for confirmation, runs each change and
 * then calls Atualizar. After that it emits Alterados so the console can update its own count.
 */
#include "uFrmFuncionarios.h"

#include "uDbErrors.h"
#include "uDialogos.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTitulo = QStringLiteral("Funcionários");
const QString kFormatoData = QStringLiteral("dd/MM/yyyy HH:mm");

enum Coluna { ColNome, ColIdentificador, ColSituacao, ColAutorizadoEm, Colunas };

// The comparison is positional and covers the four shown fields, so the same people in a different
// order count as a change and lead to a full refill.
bool iguais(const std::vector<TFuncionario>& A, const std::vector<TFuncionario>& B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (A[i].IdChat != B[i].IdChat || A[i].Nome != B[i].Nome || A[i].Autorizado != B[i].Autorizado
            || A[i].AutorizadoEm != B[i].AutorizadoEm)
            return false;
    return true;
}

// Worked example: name "X" and identifier "42" give "X (42)", and an empty name gives just "42".
// Used in the confirmation question.
QString rotulo(const TFuncionario& AFuncionario)
{
    return AFuncionario.Nome.isEmpty() ? AFuncionario.IdChat
                                       : QStringLiteral("%1 (%2)").arg(AFuncionario.Nome, AFuncionario.IdChat);
}

} // namespace

TFrmFuncionarios::TFrmFuncionarios(std::shared_ptr<TConexao> AConexao, std::function<void(const QString&)> AAvisar,
                                   QWidget* AParent)
    : QWidget(AParent, Qt::Window), FFuncionarios(std::move(AConexao)), FAvisar(std::move(AAvisar))
{
    setObjectName(QStringLiteral("FrmFuncionarios"));
    // Qt::Window in the initialiser makes this a top-level window even with a parent, and this
    // attribute deletes it when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitulo);
    resize(560, 340);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    grdFuncionarios = new QTableWidget(0, Colunas, this);
    grdFuncionarios->setObjectName(QStringLiteral("grdFuncionarios"));
    grdFuncionarios->setHorizontalHeaderLabels(
        {QStringLiteral("Nome"), QStringLiteral("Identificador"), QStringLiteral("Situação"), QStringLiteral("Autorizado em")});
    grdFuncionarios->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFuncionarios->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdFuncionarios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFuncionarios->verticalHeader()->hide();
    grdFuncionarios->horizontalHeader()->setSectionResizeMode(ColNome, QHeaderView::Stretch);
    for (int c : {ColIdentificador, ColSituacao, ColAutorizadoEm})
        grdFuncionarios->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    btnAutorizar = new QPushButton(QStringLiteral("Autorizar"), this);
    btnAutorizar->setObjectName(QStringLiteral("btnAutorizar"));
    connect(btnAutorizar, &QPushButton::clicked, this, &TFrmFuncionarios::btnAutorizarClick);
    btnRevogar = new QPushButton(QStringLiteral("Revogar"), this);
    btnRevogar->setObjectName(QStringLiteral("btnRevogar"));
    connect(btnRevogar, &QPushButton::clicked, this, &TFrmFuncionarios::btnRevogarClick);

    lblSituacao = new QLabel(this);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(lblSituacao, 1);
    botoes->addWidget(btnAutorizar);
    botoes->addWidget(btnRevogar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdFuncionarios);
    layout->addLayout(botoes);

    // This runs after resize, so rect() already has the final 560 x 340 size and the window lands
    // centred on the available screen area.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // The timer is created after the label and grid because Atualizar writes to both.
    tmAtualiza = new QTimer(this);
    tmAtualiza->setObjectName(QStringLiteral("tmAtualiza"));
    tmAtualiza->setInterval(kIntervaloAtualizacaoMs);
    connect(tmAtualiza, &QTimer::timeout, this, &TFrmFuncionarios::Atualizar);
    tmAtualiza->start();

    // The first read happens at once, so the grid is not empty for the first interval.
    Atualizar();
}

TFrmFuncionarios::~TFrmFuncionarios() = default;

void TFrmFuncionarios::Atualizar()
{
    std::vector<TFuncionario> funcionarios;
    try {
        funcionarios = FFuncionarios.Listar();
    } catch (const EDatabaseError& e) {
        lblSituacao->setText(QStringLiteral("Erro ao ler os funcionários: ") + e.Message());
        return;
    }
    int aguardando = 0;
    for (const TFuncionario& f : funcionarios)
        aguardando += f.Autorizado ? 0 : 1;
    // Worked example: 5 rows of which 2 are not authorised give "5 cadastrado(s), 2 aguardando
    // autorização". The line is rewritten on every tick, even when the grid is then left
    // untouched.
    lblSituacao->setText(QStringLiteral("%1 cadastrado(s), %2 aguardando autorização")
                             .arg(funcionarios.size())
                             .arg(aguardando));
    // Left alone when nothing changed, so the operator's selection and scrolling stay put.
    if (FMostradosValidos && iguais(funcionarios, FMostrados))
        return;
    Preencher(funcionarios);
}

void TFrmFuncionarios::Preencher(const std::vector<TFuncionario>& AFuncionarios)
{
    // The selection is captured before setRowCount, because shrinking or clearing the rows drops
    // it. It is kept by identifier, so a person stays selected even if their row moves.
    const QStringList selecionados = Selecionados();
    const QSet<QString> manter(selecionados.begin(), selecionados.end());

    grdFuncionarios->setRowCount(int(AFuncionarios.size()));
    grdFuncionarios->clearSelection();
    for (int row = 0; row < int(AFuncionarios.size()); ++row) {
        const TFuncionario& f = AFuncionarios[std::size_t(row)];
        // The date column stays blank for anyone not authorised, or with an invalid timestamp.
        const QString texto[Colunas] = {
            f.Nome, f.IdChat, f.Autorizado ? QStringLiteral("Autorizado") : QStringLiteral("Aguardando"),
            f.Autorizado && f.AutorizadoEm.isValid() ? f.AutorizadoEm.toString(kFormatoData) : QString()};
        for (int c = 0; c < Colunas; ++c) {
            auto* item = new QTableWidgetItem(texto[c]);
            if (c == ColSituacao && !f.Autorizado)
                item->setForeground(QColor(0xC0, 0x60, 0x00));
            // setItem hands ownership of the new item to the table, and the table deletes the item
            // the cell held before.
            grdFuncionarios->setItem(row, c, item);
        }
        // Selecting column 0 with the Rows flag selects the whole row, which is what selectedRows
        // in Selecionados requires.
        if (manter.contains(f.IdChat))
            grdFuncionarios->selectionModel()->select(grdFuncionarios->model()->index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // FMostrados is what Atualizar compares against and where Aplicar looks up names, so it must
    // match the grid exactly.
    FMostrados = AFuncionarios;
    FMostradosValidos = true;
}

QStringList TFrmFuncionarios::Selecionados() const
{
    QStringList ids;
    if (!grdFuncionarios->selectionModel())
        return ids;
    // selectedRows yields fully selected rows in selection order, not row order, hence the sort;
    // an identifier that appears twice is kept once.
    QList<QModelIndex> linhas = grdFuncionarios->selectionModel()->selectedRows(ColIdentificador);
    std::sort(linhas.begin(), linhas.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    for (const QModelIndex& index : linhas) {
        const QString id = index.data().toString();
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

void TFrmFuncionarios::btnAutorizarClick()
{
    Aplicar(true);
}

void TFrmFuncionarios::btnRevogarClick()
{
    Aplicar(false);
}

void TFrmFuncionarios::Aplicar(bool AAutorizar)
{
    const QStringList ids = Selecionados();
    if (ids.isEmpty()) {
        Dialogos::Mostrar(this, QStringLiteral("Selecione na lista quem %1.")
                                    .arg(AAutorizar ? QStringLiteral("autorizar") : QStringLiteral("revogar")));
        return;
    }
    QStringList nomes;
    for (const QString& id : ids) {
        // Names come from the last shown list; an identifier missing from it is shown bare.
        const auto it = std::find_if(FMostrados.begin(), FMostrados.end(),
                                     [&](const TFuncionario& f) { return f.IdChat == id; });
        nomes.append(it == FMostrados.end() ? id : rotulo(*it));
    }
    const QString pergunta = (AAutorizar ? QStringLiteral("Autorizar %1 funcionário(s)?\n\n%2")
                                         : QStringLiteral("Revogar a autorização de %1 funcionário(s)?\n\n%2"))
                                 .arg(ids.size())
                                 .arg(nomes.join(QLatin1Char('\n')));
    if (!Dialogos::Perguntar(this, kTitulo, pergunta))
        return;

    bool alterou = false;
    for (const QString& id : ids) {
        try {
            // Any result other than Feito is skipped quietly: it neither marks a change nor sends
            // a notice.
            const TResultadoFuncionario resultado = AAutorizar ? FFuncionarios.Autorizar(id) : FFuncionarios.Revogar(id);
            if (resultado != TResultadoFuncionario::Feito)
                continue;
            alterou = true;
            // Only authorisations are passed to FAvisar, and only when a callback was given.
            if (AAutorizar && FAvisar)
                FAvisar(id);
        } catch (const EDatabaseError& e) {
            Dialogos::Mostrar(this, e.Message(), TTipoDialogo::Erro);
            // The first database error stops the loop. Identifiers handled before it stay changed
            // and the rest are not tried.
            break;
        }
    }
    // The refresh runs whatever happened, so the grid shows the partial outcome. Alterados is
    // emitted only if at least one change reported Feito.
    Atualizar();
    if (alterou)
        emit Alterados();
}

QPixmap TFrmFuncionarios::Icone(const QSize& ASize)
{
    // Two people, the front one darker: the staff.
    QPixmap pixmap(ASize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal w = ASize.width();
    const qreal h = ASize.height();
    // Sizes scale with the pixmap. For 25 x 25 at scale 1: head diameter 7.5 centred at y 7, and a
    // body 13.75 wide from y 12.5 to the bottom.
    auto pessoa = [&](qreal AX, qreal AEscala, const QColor& ACor) {
        p.setBrush(ACor);
        const qreal cabeca = 0.30 * w * AEscala;
        p.drawEllipse(QPointF(AX, h * (1.0 - 0.72 * AEscala)), cabeca / 2, cabeca / 2);
        QPainterPath corpo;
        const qreal largura = 0.55 * w * AEscala;
        corpo.addRoundedRect(QRectF(AX - largura / 2, h * (1.0 - 0.50 * AEscala), largura, h * 0.50 * AEscala),
                             largura / 3, largura / 3);
        p.drawPath(corpo);
    };
    // The back figure is drawn first, so the larger, darker front one overlaps it.
    pessoa(w * 0.64, 0.85, QColor(120, 140, 170));
    pessoa(w * 0.38, 1.0, QColor(52, 78, 120));
    return pixmap;
}
