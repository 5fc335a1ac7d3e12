/*
 * The console window. It wires its buttons, checkbox, clickable labels and timers to TBotControle
 * and acts as the IOperator that TBotControle reports back to. Reports can come from other
 * threads, so most of them pass through NaJanela to run on the window's thread. The staff and
 * parameter windows are opened from here one at a time, sharing TBotControle's connection. A
 * second timer keeps the "waiting for authorisation" line current. The global FrmPrincipal points
 * at the live instance and is cleared on destruction.
 */
#include "uPrincipal.h"

#include "uConexao.h"
#include "uDialogos.h"
#include "uEstadoAplicacao.h"
#include "uFuncionarios.h"
#include "uImagens.h"
#include "uParamentro.h"
#include "uVersao.h"

#include "TTelegram.Bot.Manager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

TFrmPrincipal* FrmPrincipal = nullptr;

TFrmPrincipal::TFrmPrincipal(TEstadoAplicacao& AEstado, QWidget* AParent)
    : QWidget(AParent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FEstado(AEstado)
{
    FrmPrincipal = this;
    setObjectName(QStringLiteral("FrmPrincipal"));
    // kVersao is appended as Latin-1 text.
    setWindowTitle(QStringLiteral("Varnel Telegram ") + QLatin1String(kVersao));
    setFixedSize(471, 320);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    imgParamentros = new QLabel(this);
    imgParamentros->setObjectName(QStringLiteral("imgParamentros"));
    imgParamentros->setGeometry(8, 8, 25, 25);
    imgParamentros->setPixmap(Imagens::Parametros(QSize(25, 25)));
    imgParamentros->setCursor(Qt::PointingHandCursor);
    imgParamentros->setToolTip(QStringLiteral("Parâmetros"));
    // QLabel has no click signal, so clicks on the icons are caught in eventFilter.
    imgParamentros->installEventFilter(this);

    imgFuncionarios = new QLabel(this);
    imgFuncionarios->setObjectName(QStringLiteral("imgFuncionarios"));
    imgFuncionarios->setGeometry(40, 8, 25, 25);
    imgFuncionarios->setPixmap(TFrmFuncionarios::Icone(QSize(25, 25)));
    imgFuncionarios->setCursor(Qt::PointingHandCursor);
    imgFuncionarios->setToolTip(QStringLiteral("Funcionários"));
    imgFuncionarios->installEventFilter(this);

    ckMenu = new QCheckBox(QStringLiteral("Ativar menu"), this);
    ckMenu->setObjectName(QStringLiteral("ckMenu"));
    ckMenu->setGeometry(366, 8, 87, 17);
    // clicked, not toggled: unticking it from the handler does not run the handler again.
    connect(ckMenu, &QCheckBox::clicked, this, &TFrmPrincipal::ckMenuClick);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setGeometry(80, 32, 301, 50);
    imgLogo->setPixmap(Imagens::Logo(QSize(301, 50)));

    btnAtivar = new QPushButton(QStringLiteral("Ativar"), this);
    btnAtivar->setObjectName(QStringLiteral("btnAtivar"));
    btnAtivar->setGeometry(117, 135, 97, 25);
    connect(btnAtivar, &QPushButton::clicked, this, &TFrmPrincipal::btnAtivarClick);

    btnParar = new QPushButton(QStringLiteral("Parar"), this);
    btnParar->setObjectName(QStringLiteral("btnParar"));
    btnParar->setGeometry(247, 135, 78, 25);
    btnParar->setEnabled(false);
    connect(btnParar, &QPushButton::clicked, this, &TFrmPrincipal::btnPararClick);

    lblStatus = new QLabel(QStringLiteral("Status"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->move(19, 176);
    // The status colours start from the palette's highlight pair, the same pair the Inicial state
    // restores.
    FStatusFundo = palette().color(QPalette::Highlight);
    FStatusTexto = palette().color(QPalette::HighlightedText);
    AplicarCoresStatus();

    lblAguardando = new QLabel(this);
    lblAguardando->setObjectName(QStringLiteral("lblAguardando"));
    lblAguardando->setGeometry(241, 176, 200, 16);
    lblAguardando->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblAguardando->setStyleSheet(QStringLiteral("QLabel { color: #c06000; text-decoration: underline; }"));
    lblAguardando->setCursor(Qt::PointingHandCursor);
    lblAguardando->setToolTip(QStringLiteral("Abrir Funcionários"));
    lblAguardando->hide();
    lblAguardando->installEventFilter(this);

    mmLog = new QPlainTextEdit(this);
    mmLog->setObjectName(QStringLiteral("mmLog"));
    mmLog->setGeometry(19, 195, 422, 89);

    edtErros = new QLineEdit(this);
    edtErros->setObjectName(QStringLiteral("edtErros"));
    edtErros->setGeometry(19, 290, 422, 21);

    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    // TBotControle is built after every widget, since its reports write to them through this
    // object's IOperator side.
    FControle = std::make_unique<TBotControle>(FEstado, static_cast<IOperator&>(*this));
    // Text the operator types into the error box counts for the watchdog.
    connect(edtErros, &QLineEdit::textEdited, this, [this](const QString& AText) { FControle->ErrosDigitados(AText); });

    tmVerifica = new QTimer(this);
    tmVerifica->setObjectName(QStringLiteral("tmVerifica"));
    tmVerifica->setInterval(TBotControle::kIntervaloVerificacaoMs);
    connect(tmVerifica, &QTimer::timeout, this, &TFrmPrincipal::tmVerificaTimer);
    tmVerifica->start();

    // Who waits for authorisation, seen within a few seconds of their first message.
    tmAguardando = new QTimer(this);
    tmAguardando->setObjectName(QStringLiteral("tmAguardando"));
    tmAguardando->setInterval(TFrmFuncionarios::kIntervaloAtualizacaoMs);
    connect(tmAguardando, &QTimer::timeout, this, &TFrmPrincipal::AtualizarAguardando);
    tmAguardando->start();

    // FormCreate: the computer's name.
    FEstado.Nome_Micro = QSysInfo::machineHostName();
}

TFrmPrincipal::~TFrmPrincipal()
{
    // The timers are stopped first so that no tick reaches FControle while it is being torn down.
    // They are children and are deleted later with the widget.
    tmVerifica->stop();
    tmAguardando->stop();
    // The staff window is removed before FControle, since its callback forwards to FControle.
    delete FFrmFuncionarios;
    // Stop the bot before the widgets it reports to go away; what its threads posted meanwhile is
    // dropped with this window.
    FControle.reset();
    if (FrmPrincipal == this)
        FrmPrincipal = nullptr;
}

void TFrmPrincipal::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // Spontaneous shows come from the window system, for example a restore from minimised, so only
    // a show issued by the program connects. An empty Servidor means no network has been chosen
    // yet.
    if (AEvent->spontaneous() || FEstado.Servidor.isEmpty())
        return;
    // Shown once a network is chosen; connect then (again only if an earlier try failed).
    if (const auto conexao = FControle->Conexao(); conexao && conexao->Connected())
        return;
    if (!ConectarBanco()) {
        // The connection file names the server: open it so that the operator can mend it.
        Dialogos::AbrirNoEditor(FEstado.ArquivoConexao);
        // Without a database the console cannot work, so the application ends once the file has
        // been handed to the editor.
        Dialogos::EncerrarAplicacao();
        return;
    }
    AtualizarAguardando();
}

void TFrmPrincipal::closeEvent(QCloseEvent* AEvent)
{
    // The bot is stopped only if it is running, and closing this window always ends the whole
    // application.
    if (FControle->IsActive())
        FControle->Parar();
    AEvent->accept();
    Dialogos::EncerrarAplicacao();
}

bool TFrmPrincipal::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only a left-button release counts as a click. Returning true consumes it, and other events
    // go on to the base filter.
    if (AWatched == imgParamentros && AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        imgParamentrosClick();
        return true;
    }
    if ((AWatched == imgFuncionarios || AWatched == lblAguardando) && AEvent->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        imgFuncionariosClick();
        return true;
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

bool TFrmPrincipal::ConectarBanco()
{
    return FControle->ConectarBanco();
}

QString TFrmPrincipal::BuscandoToken()
{
    return FControle->BuscandoToken();
}

void TFrmPrincipal::btnAtivarClick()
{
    FControle->Ativar();
}

void TFrmPrincipal::btnPararClick()
{
    FControle->Parar();
}

void TFrmPrincipal::ckMenuClick()
{
    FControle->MenuClicado(ckMenu->isChecked());
}

void TFrmPrincipal::ativarMenu()
{
    FControle->ativarMenu();
}

void TFrmPrincipal::DeletarMenu()
{
    FControle->DeletarMenu();
}

void TFrmPrincipal::tmVerificaTimer()
{
    FControle->Verificar();
}

void TFrmPrincipal::imgParamentrosClick()
{
    if (FFrmparamentros) {
        FFrmparamentros->raise();
        FFrmparamentros->activateWindow();
        return;
    }
    // The window receives TBotControle's connection pointer as it is now. Reopening while one is
    // open raises the existing window instead.
    FFrmparamentros = new TFrmparamentros(FControle->Conexao(), this);
    FFrmparamentros->show();
}

void TFrmPrincipal::imgFuncionariosClick()
{
    if (FFrmFuncionarios) {
        FFrmFuncionarios->raise();
        FFrmFuncionarios->activateWindow();
        return;
    }
    FFrmFuncionarios = new TFrmFuncionarios(
        FControle->Conexao(), [this](const QString& AId) { FControle->AvisarAutorizado(AId); }, this);
    // A change in the staff window updates the console's count at once instead of at the next
    // tick.
    connect(FFrmFuncionarios, &TFrmFuncionarios::Alterados, this, &TFrmPrincipal::AtualizarAguardando);
    FFrmFuncionarios->show();
}

void TFrmPrincipal::AtualizarAguardando()
{
    const auto conexao = FControle->Conexao();
    int aguardando = 0;
    // Without a live connection, or when the count fails, the count is 0 and the line is hidden.
    if (conexao && conexao->Connected()) {
        try {
            aguardando = TFuncionarios(conexao).Aguardando();
        } catch (const std::exception&) {
            // The line only hints; the staff window says what is wrong with the database.
        }
    }
    // Worked example: 3 waiting gives "3 aguardando autorização" and shows the line.
    lblAguardando->setText(QStringLiteral("%1 aguardando autorização").arg(aguardando));
    lblAguardando->setVisible(aguardando > 0);
}

// ------------------------------------------------------------------------------------ the view

void TFrmPrincipal::NaJanela(std::function<void()> AWork)
{
    // On the window's thread the work runs at once. From any other thread it is queued to this
    // object's thread, with its captures copied into the posted function.
    if (QThread::currentThread() == thread())
        AWork();
    else
        QMetaObject::invokeMethod(this, std::move(AWork), Qt::QueuedConnection);
}

void TFrmPrincipal::AplicarCoresStatus()
{
    lblStatus->setAutoFillBackground(true);
    // Colours are applied through the style sheet as colour names, and also stored as properties.
    // adjustSize follows the text's length, from "Status" to "Serviço Desativado".
    lblStatus->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; }")
                                 .arg(FStatusFundo.name(), FStatusTexto.name()));
    lblStatus->setProperty("corFundo", FStatusFundo.name());
    lblStatus->setProperty("corTexto", FStatusTexto.name());
    lblStatus->adjustSize();
}

void TFrmPrincipal::ShowStatus(TStatusBot AStatus)
{
    NaJanela([this, AStatus] {
        switch (AStatus) {
        case TStatusBot::Inicial:
            lblStatus->setText(QStringLiteral("Status"));
            FStatusFundo = palette().color(QPalette::Highlight);
            FStatusTexto = palette().color(QPalette::HighlightedText);
            break;
        case TStatusBot::Ativado:
            lblStatus->setText(QStringLiteral("Serviço ativado"));
            btnAtivar->setEnabled(false);
            btnParar->setEnabled(true);
            FStatusFundo = QColor(Qt::green);
            break;
        case TStatusBot::Desativado:
            lblStatus->setText(QStringLiteral("Serviço Desativado"));
            FStatusFundo = QColor(Qt::red);
            btnAtivar->setEnabled(true);
            btnParar->setEnabled(false);
            break;
        // A failed start only turns the background red, and a failed stop only the text. In both
        // cases the label text and the buttons stay as they were.
        case TStatusBot::FalhaAtivar:
            FStatusFundo = QColor(Qt::red);
            break;
        case TStatusBot::FalhaParar:
            FStatusTexto = QColor(Qt::red);
            break;
        }
        AplicarCoresStatus();
    });
}

void TFrmPrincipal::SetErrors(const QString&)
{
    // Shows the box's latest text, not the one of this call: an update that arrives late never
    // brings back a text that the watchdog has emptied since.
    NaJanela([this] {
        if (FControle)
            edtErros->setText(FControle->Erros());
    });
}

void TFrmPrincipal::ShowSender(const QString& AId)
{
    NaJanela([this, AId] {
        // The log is cleared first, so it only ever shows the latest sender.
        mmLog->clear();
        mmLog->appendPlainText(AId);
    });
}

void TFrmPrincipal::ShowMessage(const QString& AText, TMessageKind AKind)
{
    const TTipoDialogo tipo = TipoDialogo(AKind);
    // This does not go through NaJanela: on the window's thread the dialog is shown directly, and
    // from elsewhere it is handed to Dialogos::MostrarPostado.
    if (QThread::currentThread() == thread())
        Dialogos::Mostrar(this, AText, tipo);
    else
        Dialogos::MostrarPostado(this, AText, tipo);
}

void TFrmPrincipal::UncheckMenu()
{
    // setChecked does not emit clicked, so this does not call back into ckMenuClick.
    NaJanela([this] { ckMenu->setChecked(false); });
}
