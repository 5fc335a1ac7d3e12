/*
 * Builds what TConexao needs to reach SQL Server through Qt's QODBC driver: the ODBC driver to
 * name, the connection string, and a Qt connection that carries that string but is not yet opened.
 * ChooseOdbcDriver feeds TConexaoOptions::DefaultOdbcDriver. That driver name, the certificate
 * setting and the extra settings all end up in OdbcConnectionString, which AddSqlServerDatabase
 * then uses. SkipToRows and ClassificarFalhaOdbc run after a statement: the first moves a batch
 * past results that have no rows, and the second sorts a driver failure into lost connection, lock
 * or lasting. PastaDados and ServidorLocal hold the folder and local-machine rules for database
 * creation.
 */
#include "uConexaoSqlServer.h"

#include "uConexao.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>

#ifdef _WIN32
#include <QSettings>
#endif

namespace {

// N of "ODBC Driver N for SQL Server", 0 for any other name.
int DriverGeneration(const QString& AName)
{
    // Anchored and case-blind, so "odbc driver 18 for sql server" gives 18, while the legacy "SQL
    // Server" or any other wording gives 0.
    static const QRegularExpression form(QStringLiteral(R"(^ODBC Driver (\d+) for SQL Server$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(AName.trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// ODBC connection string values: braced when they hold anything the string's syntax uses.
QString odbcValue(const QString& AValue)
{
    // Characters the connection string syntax reserves. A value with spaces at either end is
    // braced as well.
    static const QString special = QStringLiteral(";{}=[](),?*!@");
    bool needsBraces = AValue != AValue.trimmed();
    for (QChar c : AValue)
        needsBraces = needsBraces || special.contains(c);
    if (!needsBraces)
        return AValue;
    QString escaped = AValue;
    // Inside braces a closing brace is doubled, so "p;w}d" becomes "{p;w}}d}".
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

} // namespace

// ------------------------------------------------------------------------------------- driver

QString ChooseOdbcDriver(const QStringList& AInstalled, const QString& AOverride)
{
    // An override is used as given, trimmed, even when it is not among the installed names.
    if (!AOverride.trimmed().isEmpty())
        return AOverride.trimmed();
    QString best;
    int bestGeneration = 0;
    for (const QString& name : AInstalled) {
        const int generation = DriverGeneration(name);
        // Strictly greater, so among equal generations the first listed stays; with 17 and 18 both
        // installed, 18 is chosen.
        if (generation > bestGeneration) {
            bestGeneration = generation;
            best = name.trimmed();
        }
    }
    // With no recognised name, including the empty list returned off Windows, the legacy driver
    // name is used.
    return bestGeneration > 0 ? best : QStringLiteral("SQL Server");
}

QStringList InstalledOdbcDrivers()
{
#ifdef _WIN32
    // Each installed driver is a value "Installed" under this key (64-bit drivers for a 64-bit
    // program).
    const QSettings drivers(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers"),
                            QSettings::NativeFormat);
    QStringList installed;
    // Only entries whose value reads "Installed", in any letter case, are taken.
    for (const QString& name : drivers.childKeys())
        if (drivers.value(name).toString().compare(QLatin1String("Installed"), Qt::CaseInsensitive) == 0)
            installed << name;
    return installed;
#else
    return {};
#endif
}

QString OdbcCertificateSettings(const QString& ADriver, bool ATrust)
{
    // Certificate trust is added only when ATrust is on and the driver is generation 17 or later;
    // the legacy driver gives 0 and adds nothing.
    if (!ATrust || DriverGeneration(ADriver) < 17)
        return {};
    return QStringLiteral("TrustServerCertificate=yes;");
}

// ------------------------------------------------------------------------------------ options

QString TConexaoOptions::DefaultOdbcDriver()
{
#ifdef Q_OS_WIN
    return ChooseOdbcDriver(InstalledOdbcDrivers(), qEnvironmentVariable("VARNEL_ODBC_DRIVER"));
#else
    return QStringLiteral("FreeTDS");
#endif
}

QString TConexaoOptions::DefaultOdbcExtra()
{
#ifdef Q_OS_WIN
    return {};
#else
    return QStringLiteral("TDS_Version=7.4;");
#endif
}

QString TConexaoOptions::DefaultDataFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Dastrova\\");
#else
    return QDir::homePath() + QStringLiteral("/Dastrova/");
#endif
}

// --------------------------------------------------------------------------------- connection

QString OdbcConnectionString(const QString& AServer, const QString& AUserName, const QString& APassword,
                             const TConexaoOptions& AOptions)
{
    QString host = AServer.trimmed();
    QString port;
    // FreeTDS takes no port after the host: it has a setting of its own.
    const bool freeTds = AOptions.OdbcDriver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive);
    // With FreeTDS, "srv,1500" becomes SERVER=srv plus PORT=1500; other drivers keep "srv,1500"
    // whole in SERVER.
    if (freeTds && host.contains(QLatin1Char(','))) {
        port = host.section(QLatin1Char(','), 1).trimmed();
        host = host.section(QLatin1Char(','), 0, 0).trimmed();
    }
    QString connection = QStringLiteral("DRIVER={%1};SERVER=%2;").arg(AOptions.OdbcDriver, odbcValue(host));
    if (!port.isEmpty())
        connection += QStringLiteral("PORT=%1;").arg(odbcValue(port));
    connection += QStringLiteral("DATABASE=%1;").arg(odbcValue(AOptions.Database));
    // An empty user name switches to Windows authentication, and the password is then not sent.
    if (AUserName.isEmpty())
        connection += QStringLiteral("Trusted_Connection=Yes;");
    else
        connection += QStringLiteral("UID=%1;PWD=%2;").arg(odbcValue(AUserName), odbcValue(APassword));
    connection += OdbcCertificateSettings(AOptions.OdbcDriver, AOptions.TrustServerCertificate);
    // Extra settings are appended as they are, so each must end with its own semicolon.
    connection += AOptions.OdbcExtra;
    return connection;
}

QSqlDatabase AddSqlServerDatabase(const QString& AName, const QString& AServer, const QString& AUserName,
                                  const QString& APassword, const TConexaoOptions& AOptions)
{
    // Registers the connection under AName in Qt's connection list; a name already in use replaces
    // the earlier registration.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), AName);
    db.setDatabaseName(OdbcConnectionString(AServer, AUserName, APassword, AOptions));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(AOptions.LoginTimeoutSeconds));
    return db;
}

void SkipToRows(QSqlQuery& AQuery)
{
    // Each nextResult moves one result on and returns false when none is left. The loop stops on
    // the first result that carries rows, or on the last result.
    while (!AQuery.isSelect() && AQuery.nextResult()) {
    }
}

TFalhaBanco ClassificarFalhaOdbc(QSqlError::ErrorType AType, const QString& ANativeCode, const QString& AText)
{
    const QString text = AText.toLower();
    // SQLSTATEs and native numbers come in the native code (one or several, separated), and some
    // drivers repeat the SQLSTATE in the text.
    static const QRegularExpression sqlState(QStringLiteral("(^|[^0-9A-Za-z])(08[0-9A-Za-z]{3}|HYT01)([^0-9A-Za-z]|$)"));
    static const QRegularExpression lockState(QStringLiteral("(^|[^0-9A-Za-z])(40001|HYT00|1205|1222)([^0-9A-Za-z]|$)"));
    // A lost connection is tested before locks, so a failure that shows both signs leads to
    // reconnection.
    if (sqlState.match(ANativeCode).hasMatch() || sqlState.match(AText).hasMatch())
        return TFalhaBanco::SemConexao;
    if (lockState.match(ANativeCode).hasMatch() || text.contains(QLatin1String("deadlock"))
        || text.contains(QLatin1String("lock request time out")))
        return TFalhaBanco::Bloqueada;
    static const char* const linkGone[] = {
        "communication link failure", "tcp provider", "named pipes provider", "shared memory provider",
        "connection is broken", "connection reset", "broken pipe", "unable to connect",
        "adaptive server connection failed", "adaptive server is unavailable", "read from the server failed",
        "write to the server failed", "server is not found or not accessible", "login timeout expired",
        "general network error", "dbprocess is dead", "server closed the connection",
    };
    for (const char* piece : linkGone)
        if (text.contains(QLatin1String(piece)))
            return TFalhaBanco::SemConexao;
    // With no known code or phrase, Qt's error type decides: a failure while connecting counts as
    // a lost connection, anything else as lasting.
    return AType == QSqlError::ConnectionError ? TFalhaBanco::SemConexao : TFalhaBanco::Duradoura;
}

// ----------------------------------------------------------------------- database creation

QString TConexao::PastaDados(const QString& AFolder, const QString& AServer, QChar ASeparator)
{
    // Example: "D:\Data\" with "PC\SQLEXPRESS" and '\\' gives "D:\Data\SQLEXPRESS\". AFolder must
    // already end with its separator, because the parts are joined as they are.
    const qsizetype slash = AServer.indexOf(QLatin1Char('\\'));
    const QString part = (slash < 0 ? AServer : AServer.mid(slash + 1)).left(30);
    return AFolder + part + ASeparator;
}

bool TConexao::ServidorLocal(const QString& AServer)
{
    QString host = AServer.trimmed();
    // A protocol prefix such as "tcp:" is removed before the host is compared.
    for (const char* prefix : {"tcp:", "np:", "lpc:", "admin:"})
        if (host.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            host = host.mid(static_cast<qsizetype>(qstrlen(prefix)));
    // "tcp:MyPC\SQLEXPRESS,1500" becomes "mypc": the instance and port are cut off and the letter
    // case is lowered.
    host = host.section(QLatin1Char('\\'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed().toLower();
    // An empty host counts as this machine.
    if (host.isEmpty() || host == QLatin1String(".") || host == QLatin1String("(local)")
        || host == QLatin1String("(localdb)") || host == QLatin1String("localhost") || host == QLatin1String("::1")
        || host == QLatin1String("[::1]") || host.startsWith(QLatin1String("127.")))
        return true;
    const QString machine = QSysInfo::machineHostName().toLower();
    if (machine.isEmpty())
        return false;
    // Matches a full or short name either way round: host "pc.corp.lan" matches machine "pc", and
    // host "pc" matches machine "pc.corp.lan".
    return host == machine || host == machine.section(QLatin1Char('.'), 0, 0)
           || host.section(QLatin1Char('.'), 0, 0) == machine;
}
