#pragma once
// Whether the map service can be reached: the system's connection state, then a bounded HTTP
// request to the service's host. Tests install their own answers.
#include <QString>
#include <memory>

namespace corvanta {

class ConnectionCheck {
public:
    virtual ~ConnectionCheck() = default;
    // False only when the system knows it has no connection; without a way to ask, true.
    virtual bool systemReportsConnection();
    // Whether the server at url answers an HTTP request (any status) within timeoutMs. The
    // window keeps handling its events meanwhile.
    virtual bool hostAnswers(const QString& url, int timeoutMs);

    static ConnectionCheck& instance();
    // Installs a replacement (tests); null restores the real check.
    static void install(std::unique_ptr<ConnectionCheck> check);
};

} // namespace corvanta
