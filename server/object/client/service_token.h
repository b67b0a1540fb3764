#pragma once
// The shared secret of the object service. The server makes a token at every start (or takes
// config.ini's [COM] TOKEN) and writes it into its registration; a client's first request on a
// connection must be rpc.auth with it, or the server answers -32003 and closes the connection.
//
//   {"jsonrpc":"2.0","id":1,"method":"rpc.auth","params":["<token>"]}
//   {"id":1,"jsonrpc":"2.0","result":true}

#include <QByteArray>
#include <QString>
#include <string>

namespace kovo::object {

inline constexpr char kAuthenticateMethod[] = "rpc.auth";
inline constexpr int kNotAuthenticated = -32003;

// The token the registration file at `registryFile` holds for the service; empty when none.
QString RegisteredToken(const std::string& registryFile);

// The first request of a connection, as one line with its line feed.
QByteArray AuthenticationRequest(const QString& token, qint64 id);

}  // namespace kovo::object
