/*
 * Picks the ODBC driver that reaches SQL Server, and the certificate settings that go with it.
 * ChooseOdbcDriver ranks candidate names by the generation number that DriverGeneration reads from
 * each name. InstalledOdbcDrivers reads those candidate names from the Windows registry.
 * OdbcCertificateSettings uses the same generation reading to decide whether the trust setting
 * applies.
 */
#include "uOdbcDriver.h"

#include <QRegularExpression>

#ifdef _WIN32
#include <QSettings>
#endif

namespace {

// N of "ODBC Driver N for SQL Server", 0 for any other name.
int DriverGeneration(const QString& AName)
{
    // The pattern is anchored and case-insensitive, and it is compiled once and shared. "odbc
    // driver 18 for sql server" gives 18, while "ODBC Driver 18 for SQL Server (x64)" gives 0.
    static const QRegularExpression form(QStringLiteral(R"(^ODBC Driver (\d+) for SQL Server$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(AName.trimmed());
    // A number too large for int makes toInt return 0, so such a name counts as not of this form.
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

QString ChooseOdbcDriver(const QStringList& AInstalled, const QString& AOverride)
{
    // An override made only of spaces counts as no override.
    if (!AOverride.trimmed().isEmpty())
        return AOverride.trimmed();
    QString best;
    int bestGeneration = 0;
    for (const QString& name : AInstalled) {
        const int generation = DriverGeneration(name);
        // The comparison is strict, so of two names with the same generation the first in the list
        // wins. For example, {"SQL Server", "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for
        // SQL Server"} ends with the 18 name.
        if (generation > bestGeneration) {
            bestGeneration = generation;
            best = name.trimmed();
        }
    }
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
    // childKeys lists the values directly under the key. Only those whose data reads "Installed",
    // in any case, are kept.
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
    // Generation 0 (the legacy driver or an unrecognised name) and anything below 17 get an empty
    // string. The caller can therefore append the result unconditionally.
    if (!ATrust || DriverGeneration(ADriver) < 17)
        return {};
    return QStringLiteral("TrustServerCertificate=yes;");
}
