#pragma once
// A throw-away PostgreSQL cluster for one test program: initdb and pg_ctl
// from Debian's postgresql package in a temporary folder, reached through a
// Unix socket there (no TCP port to collide on). Run as root, the cluster
// belongs to "nobody", since PostgreSQL refuses to run as root.
#include "support/Files.h"

#include <unistd.h>

#include <pqxx/pqxx>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace server_test {

namespace fs = std::filesystem;

class PgCluster {
public:
    // The program's cluster, started on first use and stopped at exit.
    static PgCluster& Shared() {
        static PgCluster cluster;
        return cluster;
    }

    // A new empty database; its connection string.
    std::string NewDatabase() {
        static std::atomic<int> next{0};
        std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(next++);
        pqxx::connection c(Connection("postgres"));
        pqxx::nontransaction w(c);
        w.exec("CREATE DATABASE " + name);
        return Connection(name);
    }

    std::string Connection(const std::string& database) const {
        return "host=" + dir_.string() + " port=5432 user=molarion dbname=" + database;
    }

    ~PgCluster() {
        Run(Bin("pg_ctl") + " -D " + (dir_ / "data").string() + " -m immediate -w stop >/dev/null 2>&1");
    }

private:
    PgCluster() {
        if (geteuid() == 0) {
            if (system(("chown nobody " + dir_.string()).c_str()) != 0) throw std::runtime_error("chown failed");
            asUser_ = "runuser -u nobody -- ";
        }
        std::string data = (dir_ / "data").string();
        if (Run(Bin("initdb") + " -D " + data + " -A trust -U molarion -E UTF8 --no-sync >" +
                (dir_ / "initdb.log").string() + " 2>&1") != 0)
            throw std::runtime_error("initdb failed; see " + (dir_ / "initdb.log").string());
        // No TCP, the socket in the folder; fsync stays on so a killed
        // server's acknowledged writes are really on disk.
        if (Run(Bin("pg_ctl") + " -D " + data + " -o \"-k " + dir_.string() +
                " -c listen_addresses='' -c max_connections=200\" -l " + (dir_ / "server.log").string() +
                " -w start >/dev/null 2>&1") != 0)
            throw std::runtime_error("pg_ctl start failed; see " + (dir_ / "server.log").string());
    }

    static std::string Bin(const char* tool) {
        for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql")) {
            fs::path candidate = entry.path() / "bin" / tool;
            if (fs::exists(candidate)) return candidate.string();
        }
        throw std::runtime_error(std::string("no ") + tool + " (scripts/setup installs postgresql)");
    }

    int Run(const std::string& command) const { return system((asUser_ + command).c_str()); }

    // /tmp, not $TMPDIR: the socket's path must stay short, and "nobody"
    // must be able to reach the folder.
    support::TempFolder folder_{"molarion-pg", "/tmp"};
    const fs::path dir_ = folder_.Path();
    std::string asUser_;
};

} // namespace server_test
