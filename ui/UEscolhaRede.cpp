/*
 * Builds the first window and lets the user pick a database network from the connection file. The
 * constructor lays out a frameless, fixed-size window: a background image, a version label, a
 * close image and a table. The table's model holds five columns, and only the description is
 * visible. FormCreate fills the model from LerRedes and makes the first row current. Showing the
 * window centres it and, with exactly one network, starts a timer that picks it. A pick by double
 * click, Enter or the timer goes through EscolherRede, which writes into the shared
 * TEstadoAplicacao and emits Escolhida. Closing the window, or confirming the close image, ends
 * the program through Dialogos.
 */
#include "UEscolhaRede.h"

#include "uArquivoConexao.h"
#include "uDialogos.h"
#include "uEstadoAplicacao.h"
#include "uImagens.h"
#include "uVersao.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

// Set in the constructor. The destructor clears it only while it still points at that instance, so
// freeing an older window cannot clear the pointer to a newer one.
TFrmEscolhaRede* FrmEscolhaRede = nullptr;

namespace {

const QString kTituloGrade = QStringLiteral("Escolha sua Rede");
const QString kDicaGrade = QStringLiteral("CLIQUE 2X NA REDE DESEJADA OU PRESSIONE ENTER");

// DBGrid1DrawColumnCell: bold text, white on the window-frame colour for the selected row, on grey
// for the others.
class TDesenhoCelula : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // save and restore keep the bold font and pen from leaking into the next cell. Unselected
    // cells get a fill of grey 128 and the palette's text colour. The text is centred on one line,
    // inset 4 px on each side.
    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
    {
        const bool selecionada = AOption.state & QStyle::State_Selected;
        APainter->save();
        APainter->fillRect(AOption.rect, selecionada ? QColor(Qt::black) : QColor(128, 128, 128));
        QFont font = AOption.font;
        font.setBold(true);
        APainter->setFont(font);
        APainter->setPen(selecionada ? QColor(Qt::white) : AOption.palette.color(QPalette::Text));
        APainter->drawText(AOption.rect.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextSingleLine,
                           AIndex.data(Qt::DisplayRole).toString());
        APainter->restore();
    }
};

} // namespace

TFrmEscolhaRede::TFrmEscolhaRede(TEstadoAplicacao& AEstado, const QString& AArquivoConexao, QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FEstado(AEstado)
{
    FrmEscolhaRede = this;
    setObjectName(QStringLiteral("FrmEscolhaRede"));
    // Closing frees the window, and the destructor then clears FrmEscolhaRede.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Varnel Telegram"));
    // The size matches the background label and its pixmap, both 509 by 436.
    setFixedSize(509, 436);

    FFundo = new QLabel(this);
    FFundo->setObjectName(QStringLiteral("imgFundo"));
    FFundo->setGeometry(0, 0, 509, 436);
    FFundo->setPixmap(Imagens::FundoEscolhaRede(QSize(509, 436)));

    LblVersaoModulo = new QLabel(QStringLiteral("VERSÃO ") + QLatin1String(kVersao), this);
    LblVersaoModulo->setObjectName(QStringLiteral("LblVersaoModulo"));
    LblVersaoModulo->setGeometry(8, 29, 117, 16);
    LblVersaoModulo->setAlignment(Qt::AlignCenter);
    {
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(13);
        font.setBold(true);
        // Where Tahoma is missing a wider face stands in: shrink it until the text fits.
        while (font.pixelSize() > 8
               && QFontMetrics(font).horizontalAdvance(LblVersaoModulo->text()) > LblVersaoModulo->width() - 2)
            font.setPixelSize(font.pixelSize() - 1);
        LblVersaoModulo->setFont(font);
        LblVersaoModulo->setStyleSheet(QStringLiteral("QLabel { color: white; background-color: grey; }"));
    }

    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(443, 2, 45, 43);
    Image3->setPixmap(Imagens::Fechar(QSize(45, 43)));
    Image3->setCursor(Qt::PointingHandCursor);
    // Clicks on the close image reach eventFilter, since a QLabel has no click signal.
    Image3->installEventFilter(this);

    // Colunas is the count of real columns, 5, because it follows Descricao in the enum.
    FDMTbRedes = new QStandardItemModel(0, Colunas, this);
    FDMTbRedes->setObjectName(QStringLiteral("FDMTbRedes"));
    FDMTbRedes->setHorizontalHeaderLabels({QStringLiteral("Tipo"), QStringLiteral("Servidor"),
                                           QStringLiteral("Usuario"), QStringLiteral("Senha"), kTituloGrade});
    FDMTbRedes->setHeaderData(Descricao, Qt::Horizontal, int(Qt::AlignCenter), Qt::TextAlignmentRole);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(23, 61, 465, 367);
    DBGrid1->setModel(FDMTbRedes);
    // The delegate is parented to the grid and freed with it.
    DBGrid1->setItemDelegate(new TDesenhoCelula(DBGrid1));
    // Hides Tipo through Senha, columns 0 to 3. The login and password stay in the model for
    // EscolherRede but are never drawn.
    for (int c = Tipo; c < Descricao; ++c)
        DBGrid1->setColumnHidden(c, true);
    DBGrid1->setColumnWidth(Descricao, 450);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setFrameShape(QFrame::NoFrame);
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->setShowGrid(true);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(44);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->horizontalHeader()->setSectionsClickable(false);
    DBGrid1->viewport()->setCursor(Qt::PointingHandCursor);
    DBGrid1->setToolTip(kDicaGrade);
    {
        QFont cell(QStringLiteral("Tahoma"));
        cell.setPixelSize(33);
        cell.setBold(true);
        DBGrid1->setFont(cell);
        QFont title(QStringLiteral("Tahoma"));
        title.setPixelSize(16);
        title.setBold(true);
        title.setItalic(true);
        DBGrid1->horizontalHeader()->setFont(title);
    }
    DBGrid1->setStyleSheet(QStringLiteral(
        "QTableView { background-color: rgb(228, 228, 228); border: none; gridline-color: rgb(160, 160, 160); }"
        "QHeaderView::section { background-color: rgb(192, 192, 192); color: grey; border: none;"
        " padding: 4px; font: italic bold 16px \"Tahoma\"; }"));
    // Key presses arrive on the table itself, but mouse events arrive on its viewport, so both
    // need the filter.
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);

    TimerFechaTela = new QTimer(this);
    TimerFechaTela->setObjectName(QStringLiteral("TimerFechaTela"));
    // Fires once in practice, because TimerFechaTelaTimer stops it first.
    TimerFechaTela->setInterval(1000);
    connect(TimerFechaTela, &QTimer::timeout, this, &TFrmEscolhaRede::TimerFechaTelaTimer);

    // Runs last, once the model and grid it fills both exist.
    FormCreate(AArquivoConexao);
}

TFrmEscolhaRede::~TFrmEscolhaRede()
{
    if (FrmEscolhaRede == this)
        FrmEscolhaRede = nullptr;
}

void TFrmEscolhaRede::FormCreate(const QString& AArquivoConexao)
{
    // Emptied first, so that a second call does not add each network twice.
    if (FDMTbRedes->rowCount() > 0)
        FDMTbRedes->removeRows(0, FDMTbRedes->rowCount());
    for (const TRede& rede : LerRedes(AArquivoConexao))
        Gravar_Rede(rede.Tipo, rede.Servidor, rede.Usuario, rede.Senha, rede.Descricao);
    // Makes the first row current, so Enter or the timer can choose without a click.
    if (FDMTbRedes->rowCount() > 0)
        DBGrid1->setCurrentIndex(FDMTbRedes->index(0, Descricao));
}

void TFrmEscolhaRede::Gravar_Rede(const QString& Tipo, const QString& Servidor, const QString& Usuario,
                                  const QString& Senha, const QString& Descricao)
{
    QList<QStandardItem*> row;
    // The items are appended in the order of the Coluna enum, which EscolherRede relies on when it
    // reads columns by name.
    for (const QString* value : {&Tipo, &Servidor, &Usuario, &Senha, &Descricao})
        row.append(new QStandardItem(*value));
    FDMTbRedes->appendRow(row);
}

void TFrmEscolhaRede::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Runs after the base show handling, so the window already has its size and screen when it is
    // centred.
    FormShow();
}

void TFrmEscolhaRede::FormShow()
{
    // Centres on the screen's available area, leaving out taskbars. With no screen the window
    // stays where it is.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Only a single network is chosen by itself. With two or more, the window waits for the user.
    if (FDMTbRedes->rowCount() == 1)
        TimerFechaTela->start();
}

void TFrmEscolhaRede::TimerFechaTelaTimer()
{
    TimerFechaTela->stop();
    // Checks again, in case the rows have changed during the second before the timer fired.
    if (FDMTbRedes->rowCount() >= 1)
        EscolherRede();
}

void TFrmEscolhaRede::DBGrid1DblClick()
{
    EscolherRede();
}

void TFrmEscolhaRede::EscolherRede()
{
    if (FDMTbRedes->rowCount() < 1)
        return;
    // Hidden before the state is written and Escolhida is emitted, so the console shown on that
    // signal is not covered by this window.
    hide();
    // With no current index, row() is -1, so the first network is used instead.
    const int row = std::max(0, DBGrid1->currentIndex().row());
    FEstado.Servidor = FDMTbRedes->item(row, Servidor)->text();
    FEstado.Usuario_Banco = FDMTbRedes->item(row, Usuario)->text();
    FEstado.Senha_Banco = FDMTbRedes->item(row, Senha)->text();
    emit Escolhida();
}

void TFrmEscolhaRede::Image3Click()
{
    // Ends the program only on Yes. No is the default button, so Enter keeps the window.
    if (Dialogos::Perguntar(this, QStringLiteral("Atenção!"), QStringLiteral("Confirmar fechamento do Módulo?")))
        Dialogos::EncerrarAplicacao();
}

void TFrmEscolhaRede::closeEvent(QCloseEvent* AEvent)
{
    // The main window: closing it by any means ends the program.
    AEvent->accept();
    // Accepted and then ended, so closing by any means does not leave the program running without
    // a window.
    Dialogos::EncerrarAplicacao();
}

bool TFrmEscolhaRede::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == Image3 && AEvent->type() == QEvent::MouseButtonRelease) {
        Image3Click();
        // Returning true consumes the release, so the label does no further handling.
        return true;
    }
    if (AWatched == DBGrid1 && AEvent->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent*>(AEvent)->key();
        // Both the main Return key and the keypad Enter choose. Other keys, such as the arrows,
        // fall through to the grid and move the current row.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EscolherRede();
            return true;
        }
    }
    if (AWatched == DBGrid1->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
        // The row under the pointer becomes current with the first click; the second chooses.
        DBGrid1DblClick();
        return true;
    }
    // Every other event, and every other watched object, goes to the default handling.
    return QWidget::eventFilter(AWatched, AEvent);
}
