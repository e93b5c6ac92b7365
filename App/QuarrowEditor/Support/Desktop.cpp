/*
 * Decides whether text may open in the browser: it must parse strictly, name a host and use http
 * or https.
 */
#include "Support/Desktop.h"

#include <QUrl>

namespace quarrow::app {

bool isWebAddress(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

}  // namespace quarrow::app
