#pragma once

#include "common/operator.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <stdexcept>

namespace brela {

// A failed statement; `text` is what the database said, for the operator.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int number = 0)
        : std::runtime_error(text.toStdString()), text(text), number(number)
    {
    }
    QString text;
    int number; // the engine's own error code, 0 when it gave none
};

// How a database error reaches the operator: the engine's words, or, where an
// unexpected error is reported by number (the main window, the port settings,
// the document utilities), "Ha ocurrido el error número N que sería ... ".
enum class DbErrorStyle { Text, Numbered };

// The one way every operation tells the operator of a database error: a
// critical box (on the command line, a line on stderr) with `title`.
void reportDbError(Operator& op, const DbError& error, const QString& title = {},
                   DbErrorStyle style = DbErrorStyle::Text);

// Prepares and runs a statement with bound values; throws DbError on failure.
QSqlQuery run(QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});
QSqlQuery runValues(QSqlDatabase& db, const QString& sql, const QVariantList& values);
// The same for a long result read once from first to last, without a copy of
// every row kept for moving back.
QSqlQuery runForwardOnly(QSqlDatabase& db, const QString& sql, std::initializer_list<QVariant> values = {});

// Commits on `commit()`, rolls back otherwise: a multi-statement operation
// happens whole or not at all. Inside another one on the same connection it
// is a savepoint, so a drag can hold every step's writes until release.
class Transaction {
public:
    explicit Transaction(QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    QSqlDatabase& db_;
    bool open_ = false;
    int level_ = 0; // 0 for the outermost
};

// Opens the library: Facturas.db in `folder` when `url` is empty, creating it
// from the shipped SQL when it is missing; otherwise the PostgreSQL database
// `url` names (postgresql://user[:password]@host[:port]/dbname, or
// postgresql://user@/dbname?host=/socket/folder; further ?key=value pairs go
// to the server's client library), whose schema and shipped forms are made on
// the first connection. `desk` names this desk in a shared library (empty:
// localDesk()). Each call opens its own connection. Throws DbError.
QSqlDatabase openDatabase(const QString& folder, const QString& url = {}, const QString& desk = {});
QString databasePath(const QString& folder);
// What a message calls the library: the file, or the URL without a password.
QString libraryLabel(const QString& folder, const QString& url);
bool isSharedLibraryUrl(const QString& url);

// This desk's identity in a shared library, kept in the user's settings.
QString localDesk();
// The library URL kept in the user's settings (empty: Facturas.db).
QString configuredLibraryUrl();
void setConfiguredLibraryUrl(const QString& url);

// Why the library at `url` cannot be used, after trying it (schema made if
// missing); empty when it can, or when `url` is empty (Facturas.db).
QString libraryProblem(const QString& url);

// The FormID of the working copy on this connection: 9999 in Facturas.db; in
// a shared library each desk has its own, below 1, so no desk sees another's.
qint16 workingCopyOf(const QSqlDatabase& db);
// The desk this connection was opened for; empty for Facturas.db.
QString deskOf(const QSqlDatabase& db);
bool isShared(const QSqlDatabase& db);
// Stored forms only, leaving out every desk's working copy.
inline const QString kStoredForms = QStringLiteral("(FormID>0 AND FormID<>9999)");

// A private library in memory with the schema and no forms, on a connection
// of its own; the caller removes the connection when done. Throws DbError.
QSqlDatabase openScratchDatabase();

// The SQL the program ships: the schema and the predefined forms.
QString shippedSchemaSql();
QString shippedFormsSql();

// Runs a script of ';'-terminated statements (no ';' inside literals).
void runScript(QSqlDatabase& db, const QString& script);

} // namespace brela
