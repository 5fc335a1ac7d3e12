#pragma once
// Which ODBC driver reaches SQL Server on this machine, and what its connection string needs.
#include <QString>
#include <QStringList>

// The driver to use among the installed ones: AOverride when given; else the newest "ODBC Driver N
// for SQL Server"; else the legacy "SQL Server", which every Windows has.
QString ChooseOdbcDriver(const QStringList& AInstalled, const QString& AOverride = {});

// The names of the ODBC drivers installed on this machine (the system's driver list on Windows;
// empty elsewhere).
QStringList InstalledOdbcDrivers();

// Connection string settings for the server's certificate. "ODBC Driver 17/18 for SQL Server" (and
// later) check it, and 18 encrypts by default, so a shop's SQL Server Express with its
// self-signed certificate is refused. With ATrust the certificate is taken as it is
// ("TrustServerCertificate=yes;"); whether to encrypt stays the driver's choice. Other drivers
// need nothing.
QString OdbcCertificateSettings(const QString& ADriver, bool ATrust);
