#include "EmbeddedBrowser.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace corvanta {
namespace {

class WebEngineBrowser : public EmbeddedBrowser {
public:
    explicit WebEngineBrowser(QWidget* parent)
        : EmbeddedBrowser(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void navigate(const QString& url) override
    {
        m_url = url;
        // Starting the browser engine costs time and memory; a blank page needs none of it.
        if (!m_view && url == QLatin1String("about:blank"))
            return;
        if (!m_view) {
            m_view = new QWebEngineView(this);
            // The map page is a local file that loads the map service's script and icons.
            m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                             true);
            layout()->addWidget(m_view);
            connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
            connect(m_view, &QWebEngineView::loadFinished, this, [this] { m_loading = false; });
        }
        m_view->load(QUrl(url));
    }
    QString url() const override { return m_url; }
    bool busy() const override { return m_loading; }

private:
    QWebEngineView* m_view = nullptr;
    QString m_url;
    bool m_loading = false;
};

EmbeddedBrowser::Factory& factory()
{
    static EmbeddedBrowser::Factory f;
    return f;
}

} // namespace

EmbeddedBrowser* EmbeddedBrowser::create(QWidget* parent)
{
    if (factory())
        return factory()(parent);
    return new WebEngineBrowser(parent);
}

void EmbeddedBrowser::setFactory(Factory f)
{
    factory() = std::move(f);
}

} // namespace corvanta
