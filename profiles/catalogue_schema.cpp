/*
 * Builds and migrates SQLite tables from Column, Table and Index descriptions. synchronise handles
 * each table in its own write transaction: a missing table is created, and missing columns that
 * have a default and are not keys are added with ALTER TABLE. Any other difference rebuilds the
 * table into a copy that replaces it, after which every index is recreated. The file also holds
 * the record select and decode helpers, a once-per-path runner, and WriteTransaction, which uses a
 * savepoint when a transaction is already open.
 */
#include "profiles/catalogue_schema.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "profiles/profile_info.h"

namespace quenatix::platform::schema {

namespace {

std::string sql_name(const std::string& name) { return "\"" + name + "\""; }

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The value a NOT NULL column of this type takes when the rows had none.
std::string zero_value(const std::string& type) {
    const std::string t = upper(type);
    if (t == "TEXT") return "''";
    if (t == "BLOB") return "X''";
    if (t == "REAL") return "0.0";
    return "0";
}

struct ExistingColumn {
    std::string type;
    bool not_null = false;
    std::optional<std::string> default_value;
    bool primary_key = false;
};

std::map<std::string, ExistingColumn> existing_columns(SQLite::Database& db, const std::string& table) {
    std::map<std::string, ExistingColumn> columns;
    SQLite::Statement query(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
    query.bind(1, table);
    while (query.executeStep()) {
        ExistingColumn column;
        column.type = query.getColumn(1).getString();
        column.not_null = query.getColumn(2).getInt() != 0;
        if (!query.getColumn(3).isNull()) column.default_value = query.getColumn(3).getString();
        column.primary_key = query.getColumn(4).getInt() != 0;
        columns.emplace(query.getColumn(0).getString(), column);
    }
    return columns;
}

// found must be NOT NULL because create_table_sql makes every column so. Types are compared
// ignoring case, and other defaults must match as SQL text exactly, so "0" matches only "0".
bool same_column(const Column& wanted, const ExistingColumn& found) {
    if (upper(wanted.type) != upper(found.type) || !found.not_null || wanted.primary_key != found.primary_key)
        return false;
    if (wanted.time_default) return found.default_value.has_value();
    return wanted.default_value == found.default_value;
}

// Old rows keep their values, with NULL replaced by the fill. New columns take the fill in every
// row, and columns the schema no longer lists are dropped. For example, a NULL text value becomes
// ''. Dropping any leftover copy first lets an interrupted rebuild run again.
void rebuild(SQLite::Database& db, const Table& table, const std::map<std::string, ExistingColumn>& existing) {
    Table copy = table;
    copy.name = table.name + "_sync_copy";
    db.exec("DROP TABLE IF EXISTS " + sql_name(copy.name));
    db.exec(create_table_sql(copy));
    std::string names;
    std::string values;
    for (const Column& column : table.columns) {
        if (!names.empty()) {
            names += ", ";
            values += ", ";
        }
        names += sql_name(column.name);
        const std::string fill = column.default_value ? *column.default_value : zero_value(column.type);
        values += existing.count(column.name) ? "COALESCE(" + sql_name(column.name) + ", " + fill + ")" : fill;
    }
    // The copy, drop and rename run inside the caller's transaction, so either all of them persist
    // or none do.
    db.exec("INSERT INTO " + sql_name(copy.name) + " (" + names + ") SELECT " + values + " FROM " + sql_name(table.name));
    db.exec("DROP TABLE " + sql_name(table.name));
    db.exec("ALTER TABLE " + sql_name(copy.name) + " RENAME TO " + sql_name(table.name));
}

void synchronise_table(SQLite::Database& db, const Table& table) {
    const std::map<std::string, ExistingColumn> existing = existing_columns(db, table.name);
    if (existing.empty()) {
        db.exec(create_table_sql(table));
        return;
    }
    bool needs_rebuild = false;
    std::vector<const Column*> missing;
    for (const Column& column : table.columns) {
        const auto found = existing.find(column.name);
        if (found == existing.end())
            missing.push_back(&column);
        else if (!same_column(column, found->second))
            needs_rebuild = true;
    }
    // ALTER TABLE cannot add a primary key, and a NOT NULL column needs a default, so such a
    // missing column forces a rebuild.
    for (const Column* column : missing)
        if (!column->default_value || column->primary_key) needs_rebuild = true;
    // a column the schema no longer has
    if (existing.size() + missing.size() != table.columns.size()) needs_rebuild = true;
    if (needs_rebuild) {
        rebuild(db, table, existing);
        return;
    }
    // Adds the column with the same DEFAULT and NOT NULL that create_table_sql would write.
    for (const Column* column : missing)
        db.exec("ALTER TABLE " + sql_name(table.name) + " ADD COLUMN " + sql_name(column->name) + " " + column->type +
                " DEFAULT " + *column->default_value + " NOT NULL");
}

} // namespace

// A null default_value leaves the column without a default.
Column integer(const std::string& name, const char* default_value) {
    Column column;
    column.name = name;
    column.type = "INTEGER";
    if (default_value) column.default_value = default_value;
    return column;
}

Column text(const std::string& name) {
    Column column;
    column.name = name;
    column.type = "TEXT";
    return column;
}

Column blob(const std::string& name) {
    Column column;
    column.name = name;
    column.type = "BLOB";
    return column;
}

// Every column is NOT NULL, and the default text is inserted as SQL verbatim.
std::string create_table_sql(const Table& table) {
    std::string sql = "CREATE TABLE " + sql_name(table.name) + " (";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        if (i) sql += ", ";
        sql += sql_name(column.name) + " " + column.type;
        if (column.primary_key) sql += " PRIMARY KEY";
        if (column.autoincrement) sql += " AUTOINCREMENT";
        if (column.default_value) sql += " DEFAULT " + *column.default_value;
        sql += " NOT NULL";
    }
    return sql + ")";
}

// IF NOT EXISTS lets synchronise run this for every index on each pass and keep the ones that
// survived.
std::string create_index_sql(const Index& index) {
    std::string sql = "CREATE INDEX IF NOT EXISTS " + sql_name(index.name) + " ON " + sql_name(index.table) + " (";
    for (std::size_t i = 0; i < index.columns.size(); ++i) sql += (i ? ", " : "") + sql_name(index.columns[i]);
    return sql + ")";
}

// Each table commits on its own. An exception leaves earlier tables migrated, and the destructor
// rolls back the current table.
void synchronise(SQLite::Database& db, const Schema& schema) {
    for (const Table& table : schema.tables) {
        WriteTransaction transaction(db, "sync_" + table.name);
        synchronise_table(db, table);
        transaction.commit();
    }
    // a rebuilt table lost its indexes
    for (const Index& index : schema.indexes) db.exec(create_index_sql(index));
}

// A read-only open never creates the file. busy_timeout_ms makes a connection wait that long for
// another connection's lock before failing.
SQLite::Database open_catalogue(const std::string& path, bool read_only) {
    return SQLite::Database(path, read_only ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                            busy_timeout_ms);
}

// For example, the rest " FROM vendors ..." gives "SELECT length(data), CASE WHEN length(data) <=
// N THEN data END FROM vendors ...". Column 1 is NULL for a blob over max_record_bytes, so its
// bytes are never fetched.
std::string select_record(const std::string& rest) {
    const std::string length = "length(data)";
    return "SELECT " + length + ", CASE WHEN " + length + " <= " + std::to_string(max_record_bytes) + " THEN data END" +
           rest;
}

nlohmann::json record_of(const SQLite::Statement& query) {
    // Checks the length first, so an oversized record fails here before its NULL data column is
    // read.
    check_record_size(static_cast<std::uint64_t>(query.getColumn(0).getInt64()));
    const SQLite::Column column = query.getColumn(1);
    // length() counts the characters of a text value, its bytes may be more
    check_record_size(static_cast<std::uint64_t>(column.getBytes()));
    const auto* bytes = static_cast<const std::uint8_t*>(column.getBlob());
    return decode_record(std::vector<std::uint8_t>(bytes, bytes + column.getBytes()));
}

// std::map keeps element addresses stable, so the flag pointer stays valid after the lock is
// released. call_once runs outside the lock, so other paths are not held up, while callers with
// the same path wait for the first.
void OncePerFile::run(const std::string& path, const std::function<void()>& task) {
    std::once_flag* flag;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flag = &flags_[path];
    }
    std::call_once(*flag, task);
}

// nested_ is true when a transaction is already open, as happens with autocommit off. Otherwise
// BEGIN IMMEDIATE takes the write lock at the start.
WriteTransaction::WriteTransaction(SQLite::Database& db, std::string name)
    : db_(db), name_(std::move(name)), nested_(sqlite3_get_autocommit(db.getHandle()) == 0) {
    db_.exec(nested_ ? "SAVEPOINT " + sql_name(name_) : std::string("BEGIN IMMEDIATE"));
}

// Only a transaction that was never committed is undone. ROLLBACK TO undoes the savepoint's
// changes but keeps it open, so RELEASE is still needed to remove it.
WriteTransaction::~WriteTransaction() {
    if (!open_) return;
    try {
        if (nested_) {
            db_.exec("ROLLBACK TO " + sql_name(name_));
            db_.exec("RELEASE " + sql_name(name_));
        } else {
            db_.exec("ROLLBACK");
        }
    } catch (...) {
        // the connection is going away with the failure that brought us here
    }
}

// If the exec throws, open_ stays true and the destructor rolls back.
void WriteTransaction::commit() {
    db_.exec(nested_ ? "RELEASE " + sql_name(name_) : std::string("COMMIT"));
    open_ = false;
}

} // namespace quenatix::platform::schema
