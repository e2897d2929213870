#pragma once

#include <string>
#include <vector>

namespace quilloservice {

/// Where a PostgreSQL database is and how to sign in there. Immutable.
class PostgresqlAddress {
public:
    /// Parses an address as libpq takes it: "postgresql://user:password@host:port/name?options".
    /// What it leaves open comes from libpq's environment variables and password file. Throws
    /// std::runtime_error if the address is malformed; the message does not repeat it.
    explicit PostgresqlAddress(std::string const& url);

    /// The parameters for libpq. Contains the password.
    [[nodiscard]] std::string const& GetParameters() const { return parameters; }

    /// The address without its password and options, for messages.
    [[nodiscard]] std::string const& GetName() const { return name; }

    /// Replaces the secrets of the address in a message, and its line breaks.
    [[nodiscard]] std::string Clean(std::string message) const;

private:
    std::string parameters;
    std::string name;
    std::vector<std::string> secrets;
};

}  // namespace quilloservice
