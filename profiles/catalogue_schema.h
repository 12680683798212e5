#pragma once
// Catalogue schemas written by hand, and their synchronisation with an existing file: missing tables
// and indexes are created, a missing column with a default is added, and any other difference rebuilds
// the table by copy, keeping its rows.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

namespace quenatix::platform::schema {

struct Column {
    std::string name;
    // INTEGER, TEXT or BLOB
    std::string type;
    bool primary_key = false;
    bool autoincrement = false;
    std::optional<std::string> default_value;
    // the default is the time the schema was built: another number is no change
    bool time_default = false;
};

Column integer(const std::string& name, const char* default_value = nullptr);
Column text(const std::string& name);
Column blob(const std::string& name);

struct Table {
    std::string name;
    std::vector<Column> columns;
};

struct Index {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
};

struct Schema {
    std::vector<Table> tables;
    std::vector<Index> indexes;
};

// Every column NOT NULL, in the listed order.
std::string create_table_sql(const Table& table);
std::string create_index_sql(const Index& index);

// Throws SQLite's errors; each table's change is all or nothing.
void synchronise(SQLite::Database& db, const Schema& schema);

// A unit of writes that rolls back unless committed. Standing alone it is a BEGIN IMMEDIATE transaction:
// the write lock is taken before the first read, because SQLite answers a reader that turns writer
// while another connection writes with "database is locked" at once, without waiting. Inside an open
// transaction it is a savepoint of that transaction.
class WriteTransaction {
public:
    WriteTransaction(SQLite::Database& db, std::string name);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    SQLite::Database& db_;
    std::string name_;
    bool nested_;
    bool open_ = true;
};

// How long a catalogue connection waits for another one (of this process or of another) to finish
// writing, before its statement fails with "database is locked".
constexpr int busy_timeout_ms = 5000;

// A catalogue connection: read-only ones never create or change the file.
SQLite::Database open_catalogue(const std::string& path, bool read_only);

// "SELECT" with the record column `data` as two result columns, its length and its bytes, then `rest`
// (" FROM ..."). The bytes are NULL when the length is over `max_record_bytes`, so SQLite never loads a
// blob too large to be a record.
std::string select_record(const std::string& rest);
// The decoded record of a query made with `select_record`; a column larger than any record throws the
// decoder's parse error before anything is copied.
nlohmann::json record_of(const SQLite::Statement& query);

// Runs a task at most once per database path for the life of the process; a second caller for the same
// path waits for the first, callers for other paths do not.
class OncePerFile {
public:
    void run(const std::string& path, const std::function<void()>& task);

private:
    std::mutex mutex_;
    std::map<std::string, std::once_flag> flags_;
};

} // namespace quenatix::platform::schema
