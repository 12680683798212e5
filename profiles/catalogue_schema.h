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

// A savepoint that rolls back unless released: nested inside a transaction or standing alone.
class Savepoint {
public:
    Savepoint(SQLite::Database& db, std::string name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void release();

private:
    SQLite::Database& db_;
    std::string name_;
    bool open_ = true;
};

// A catalogue connection: read-only ones never create or change the file.
SQLite::Database open_catalogue(const std::string& path, bool read_only);

std::vector<std::uint8_t> blob_of(const SQLite::Column& column);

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
