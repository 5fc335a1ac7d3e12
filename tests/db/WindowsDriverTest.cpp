// What the Windows build decides from the machine's ODBC drivers, and the date-time texts those
// drivers hand out.
#include "uConexaoSqlServer.h"
#include "uDialect.h"

#include <gtest/gtest.h>

// Among the installed names, the highest-numbered ODBC Driver N for SQL Server wins, so 19 beats
// 18. When there is none, legacy "SQL Server" is chosen, even if it is not listed or only Native
// Client is present. A non-empty setting is trimmed of its spaces and used as is, even when no
// such driver is installed.
TEST(OdbcDriver, NewestSqlServerDriverIsChosenUnlessOneIsNamed)
{
    const QString d18 = QStringLiteral("ODBC Driver 18 for SQL Server");
    const QString d17 = QStringLiteral("ODBC Driver 17 for SQL Server");
    const QString legacy = QStringLiteral("SQL Server");
    const QString native = QStringLiteral("SQL Server Native Client 11.0");
    struct Case {
        const char* name;
        QStringList installed;
        QString override;
        QString expected;
    } cases[] = {
        {"18 and 17", {legacy, d17, d18}, {}, d18},
        {"17 only", {native, legacy, d17}, {}, d17},
        {"legacy only", {legacy, native}, {}, legacy},
        {"none listed", {}, {}, legacy},
        {"a later generation", {d18, QStringLiteral("ODBC Driver 19 for SQL Server")}, {},
         QStringLiteral("ODBC Driver 19 for SQL Server")},
        {"named in the setting", {d18, d17}, QStringLiteral(" ODBC Driver 17 for SQL Server "), d17},
        {"named but not listed", {d18}, QStringLiteral("FreeTDS"), QStringLiteral("FreeTDS")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseOdbcDriver(c.installed, c.override).toStdString(), c.expected.toStdString()) << c.name;
}

// The trust setting is returned only for driver 17 or later, and only when the flag is on. Driver
// 13, legacy and other drivers get an empty string.
TEST(OdbcDriver, SelfSignedCertificatesAreTrustedByDrivers17AndLaterUnlessTurnedOff)
{
    const QString trust = QStringLiteral("TrustServerCertificate=yes;");
    EXPECT_EQ(OdbcCertificateSettings(QStringLiteral("ODBC Driver 18 for SQL Server"), true), trust);
    EXPECT_EQ(OdbcCertificateSettings(QStringLiteral("ODBC Driver 17 for SQL Server"), true), trust);
    EXPECT_EQ(OdbcCertificateSettings(QStringLiteral("ODBC Driver 18 for SQL Server"), false), QString());
    EXPECT_EQ(OdbcCertificateSettings(QStringLiteral("ODBC Driver 13 for SQL Server"), true), QString());
    EXPECT_EQ(OdbcCertificateSettings(QStringLiteral("SQL Server"), true), QString());
    EXPECT_EQ(OdbcCertificateSettings(QStringLiteral("FreeTDS"), true), QString());
}

// Accepted forms are a date alone or a date with hours and minutes, optionally with seconds, then
// 1 to 7 fraction digits, separated from the date by a space or T; surrounding spaces are trimmed.
// Fractions are cut to milliseconds, not rounded, so .5897932 gives 589. Impossible dates or
// times, any other layout and more than 7 fraction digits all give a null QDateTime.
TEST(DriverDateTime, EveryDriversTextFormIsRead)
{
    const QDate day(2022, 3, 14);
    struct Case {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2022-03-14", QDateTime(day, QTime(0, 0))},
        {"2022-03-14 09:26", QDateTime(day, QTime(9, 26))},
        {"2022-03-14 09:26:53", QDateTime(day, QTime(9, 26, 53))},
        {"2022-03-14 09:26:53.589", QDateTime(day, QTime(9, 26, 53, 589))},      // datetime
        {"2022-03-14 09:26:53.5897932", QDateTime(day, QTime(9, 26, 53, 589))},  // datetime2
        {"2022-03-14T09:26:53.5", QDateTime(day, QTime(9, 26, 53, 500))},
        {" 2022-03-14 09:26:53.0000000 ", QDateTime(day, QTime(9, 26, 53))},
        {"2022-02-30 10:00:00", QDateTime()},
        {"2022-03-14 25:00:00", QDateTime()},
        {"14/03/2022", QDateTime()},
        {"", QDateTime()},
        // Forms no driver writes are not half read.
        {"2022-03-14 09", QDateTime()},
        {"2022-03-14 09:26:", QDateTime()},
        {"2022-03-14 09:26:53.", QDateTime()},
        {"2022-03-14 09:26:53.1234567890", QDateTime()},
        {"2022-03-14x09:26", QDateTime()},
        {"2022-3-14", QDateTime()},
        {"2022-03-14 09:26:53 +00", QDateTime()},
    };
    // A string held in a QVariant must be read exactly as the bare text is, case by case.
    for (const auto& c : cases) {
        EXPECT_EQ(DriverTextToDateTime(QString::fromLatin1(c.text)), c.expected) << c.text;
        EXPECT_EQ(VariantToDateTime(QVariant(QString::fromLatin1(c.text))), c.expected) << c.text;
    }
}
