/*
 * Answers whether the network is there, through instance(), which returns a replacement put in by
 * install() or else a function-local real check. The real check asks the system's reachability
 * backend, loading one if none is loaded. It then sends a HEAD request and waits in a nested event
 * loop, bounded by a timer.
 */
#include "ConnectionCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace corvanta {
namespace {

std::unique_ptr<ConnectionCheck>& installed()
{
    static std::unique_ptr<ConnectionCheck> check;
    return check;
}

} // namespace

bool ConnectionCheck::systemReportsConnection()
{
    // When no reachability backend can be loaded, the answer is true.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    return QNetworkInformation::instance()->reachability() !=
           QNetworkInformation::Reachability::Disconnected;
}

bool ConnectionCheck::hostAnswers(const QString& url, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Redirects are not followed; a redirect status already counts as an answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.head(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // On timeout the reply is aborted, which finishes it and so ends the loop.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Any HTTP status means the host answered; an abort or a network error leaves no status.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    delete reply;
    return answered;
}

ConnectionCheck& ConnectionCheck::instance()
{
    static ConnectionCheck real;
    return installed() ? *installed() : real;
}

void ConnectionCheck::install(std::unique_ptr<ConnectionCheck> check)
{
    installed() = std::move(check);
}

} // namespace corvanta
