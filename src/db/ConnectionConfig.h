#pragma once

#include "db/Database.h"

// Which database the programs connect to. The SQLite file js.db of the data folder unless
// js.ini's section "Databaselogin" says "Backend=postgres"; then its server name, port,
// catalog and the enciphered user name and password are used.
namespace ConnectionConfig {
ConnectionSettings load();
// Writes the server settings (user name and password enciphered) and the backend choice to a
// js.ini readable by its owner only. An empty password is not stored: the server's password
// file (PGPASSFILE or ~/.pgpass) is used then. False with a reason in `error` on failure.
bool save(const ConnectionSettings& settings, QString* error = nullptr);
// The same for the server settings alone: the backend in use stays as it is.
bool saveServer(const ConnectionSettings& settings, QString* error = nullptr);
// Switches the backend the programs use from their next start, keeping the server settings.
bool setBackend(Backend backend, QString* error = nullptr);
// The key the js.ini secrets are enciphered with.
QString secretKey();
} // namespace ConnectionConfig
