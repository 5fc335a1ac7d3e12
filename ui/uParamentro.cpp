/*
 * Edits the bot's token and branch. The branch list and the stored values are read through
 * TConexao, using statements from BotSql for the connection's engine. The constructor builds the
 * fixed layout, then calls BuscarFiliais before BuscandoTokeneFilial. That order matters because
 * the stored branch is matched against the list's item data. cbFilialChange keeps FOrdemFilial and
 * the combo's "tag" property in step with the operator's pick. Button1Click stores both values
 * through inserindoToken and closes the window.
 */
#include "uParamentro.h"

#include "uBotSql.h"
#include "uConexao.h"
#include "uDbErrors.h"
#include "uDialogos.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

QString textOf(const QSqlQuery& AQuery, const QString& AField)
{
    const QVariant value = AQuery.value(AField);
    // A null column becomes an empty string, which later checks treat as "no value".
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TFrmparamentros::TFrmparamentros(std::shared_ptr<TConexao> AConexao, QWidget* AParent)
    : QWidget(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FConexao(std::move(AConexao))
{
    setObjectName(QStringLiteral("Frmparamentros"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Parâmetros"));
    setFixedSize(322, 158);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    lblToken = new QLabel(QStringLiteral("Token"), this);
    lblToken->setObjectName(QStringLiteral("lblToken"));
    lblToken->setGeometry(17, 12, 281, 16);

    edtToken = new QLineEdit(this);
    edtToken->setObjectName(QStringLiteral("edtToken"));
    edtToken->setGeometry(16, 29, 281, 21);
    // The token is hidden as it is typed; the trailing action below switches it to plain text and
    // back.
    edtToken->setEchoMode(QLineEdit::Password);
    lblToken->setBuddy(edtToken);
    // The token is a secret: hidden while typed, shown only on request.
    FMostrarToken = edtToken->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                        QLineEdit::TrailingPosition);
    FMostrarToken->setObjectName(QStringLiteral("btnMostrarToken"));
    FMostrarToken->setCheckable(true);
    FMostrarToken->setToolTip(QStringLiteral("Mostrar o token"));
    // One checkable action both flips the echo mode and swaps its tooltip, so the tooltip always
    // names the next effect.
    connect(FMostrarToken, &QAction::toggled, this, [this](bool AShow) {
        edtToken->setEchoMode(AShow ? QLineEdit::Normal : QLineEdit::Password);
        FMostrarToken->setToolTip(AShow ? QStringLiteral("Esconder o token") : QStringLiteral("Mostrar o token"));
    });

    lblFilial = new QLabel(QStringLiteral("Filial"), this);
    lblFilial->setObjectName(QStringLiteral("lblFilial"));
    lblFilial->setGeometry(17, 56, 281, 16);

    cbFilial = new QComboBox(this);
    cbFilial->setObjectName(QStringLiteral("cbFilial"));
    cbFilial->setGeometry(16, 72, 281, 22);
    cbFilial->setEditable(false);
    // "tag" mirrors FOrdemFilial (-1 at start) and is rewritten each time that field changes.
    cbFilial->setProperty("tag", FOrdemFilial);
    lblFilial->setBuddy(cbFilial);
    // activated fires only on the operator's choice, not on setCurrentIndex, so loading the stored
    // branch does not go through cbFilialChange.
    connect(cbFilial, &QComboBox::activated, this, &TFrmparamentros::cbFilialChange);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(222, 111, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TFrmparamentros::Button1Click);

    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // FormCreate
    BuscarFiliais();
    BuscandoTokeneFilial();
}

TFrmparamentros::~TFrmparamentros() = default;

// Every database step goes through here, so a missing connection raises EDatabaseError instead of
// dereferencing null.
TConexao& TFrmparamentros::Conexao()
{
    if (!FConexao)
        throw EDatabaseError(QStringLiteral("Sem conexão com o banco de dados."));
    return *FConexao;
}

void TFrmparamentros::BuscarFiliais()
{
    try {
        QSqlQuery query = Conexao().Run(BotSql::Filiais(Conexao().Engine()));
        // Each branch appears as name, dash, code, for example "Centro-02", with its Ordem as item
        // data for the later findData lookup.
        while (query.next())
            cbFilial->addItem(textOf(query, QStringLiteral("Nome")) + QLatin1Char('-')
                                  + textOf(query, QStringLiteral("Codigo")),
                              query.value(QStringLiteral("Ordem")).toInt());
        // No branch is preselected; BuscandoTokeneFilial picks the stored one, if any.
        cbFilial->setCurrentIndex(-1);
    } catch (const std::exception& e) {
        Dialogos::Mostrar(this, QString::fromStdString(e.what()));
    }
}

void TFrmparamentros::BuscandoTokeneFilial()
{
    try {
        QSqlQuery query = Conexao().Run(BotSql::Parametros(Conexao().Engine()));
        // With no stored row, the token box and the branch stay empty and FOrdemFilial stays -1.
        if (!query.next())
            return;
        edtToken->setText(textOf(query, QStringLiteral("Token")));
        const QString filial = textOf(query, QStringLiteral("Ordem_Filial"));
        if (filial.isEmpty())
            return;
        bool ok = false;
        // The stored key is trimmed before conversion, so " 5 " reads as 5. Non-numeric text
        // raises EDatabaseError after the token has already been filled in.
        const qint32 ordem = filial.trimmed().toInt(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(filial));
        FOrdemFilial = ordem;
        cbFilial->setProperty("tag", FOrdemFilial);
        // No item carries an inactive branch: nothing is selected and the key stays as read.
        cbFilial->setCurrentIndex(cbFilial->findData(ordem));
    } catch (const std::exception& e) {
        Dialogos::Mostrar(this, QString::fromStdString(e.what()));
    }
}

void TFrmparamentros::cbFilialChange()
{
    // An empty text means no item is current, so the key goes back to -1.
    FOrdemFilial = cbFilial->currentText().isEmpty() ? -1 : cbFilial->currentData().toInt();
    cbFilial->setProperty("tag", FOrdemFilial);
}

void TFrmparamentros::Button1Click()
{
    // An empty token keeps the window open, and nothing is written.
    if (edtToken->text().isEmpty()) {
        Dialogos::Mostrar(this, QStringLiteral("Digite o Token Do Bot Corretamente"));
        return;
    }
    inserindoToken(edtToken->text());
    // The window closes after the write even when inserindoToken showed an error.
    close();
}

void TFrmparamentros::inserindoToken(const QString& Token)
{
    try {
        const TDbEngine engine = Conexao().Engine();
        // The insert statement runs first. The update runs only when the engine supplies one and
        // the first statement changed no row.
        QSqlQuery gravada = Conexao().Run(BotSql::GravarParametros(engine, Token, FOrdemFilial));
        if (const TSqlStatement atualizar = BotSql::AtualizarParametros(engine, Token, FOrdemFilial);
            !atualizar.IsEmpty() && gravada.numRowsAffected() < 1)
            Conexao().Run(atualizar);
    } catch (const std::exception& e) {
        Dialogos::Mostrar(this, QString::fromStdString(e.what()));
    }
}
