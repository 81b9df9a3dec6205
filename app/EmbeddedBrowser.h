#pragma once
// The main window's web browser. The real one hosts the desktop's browser engine, started only
// when a page other than the blank one is first shown; tests put their own in its place.
#include <QWidget>
#include <functional>

namespace corvanta {

class EmbeddedBrowser : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void navigate(const QString& url) = 0;
    virtual QString url() const = 0;
    // While a page is being loaded.
    virtual bool busy() const { return false; }

    using Factory = std::function<EmbeddedBrowser*(QWidget* parent)>;
    static EmbeddedBrowser* create(QWidget* parent);
    // Tests install their own browser; an empty factory restores the real one.
    static void setFactory(Factory factory);
};

} // namespace corvanta
