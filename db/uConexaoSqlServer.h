#pragma once
// What TConexao needs to know about SQL Server reached through ODBC: which driver, the connection
// string, how a batch hands out its rows and how the driver's failures are classed. (The data
// folder and local-server rules of database creation are TConexao::PastaDados and ServidorLocal.)
#include "uDbErrors.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

class QSqlQuery;
struct TConexaoOptions;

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

// The ODBC connection string to AServer ("machine", "machine\instance" or "machine,port") and the
// options' database; no user name means the Windows login.
QString OdbcConnectionString(const QString& AServer, const QString& AUserName, const QString& APassword,
                             const TConexaoOptions& AOptions);

// A Qt connection named AName, set up for the server but not opened yet.
QSqlDatabase AddSqlServerDatabase(const QString& AName, const QString& AServer, const QString& AUserName,
                                  const QString& APassword, const TConexaoOptions& AOptions);

// A batch such as " SET DATEFORMAT dmy; Select ..." may report the SET first: moves on to the
// rows. An error in a later statement of the batch is left in the query's lastError().
void SkipToRows(QSqlQuery& AQuery);

// How an ODBC failure is classed (see TConexao::ClassificarFalha).
TFalhaBanco ClassificarFalhaOdbc(QSqlError::ErrorType AType, const QString& ANativeCode, const QString& AText);
