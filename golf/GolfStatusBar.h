#pragma once
// The golf window's status bar: the file name label, the file name, the status text and the
// transfer's progress bar, in panels of 80, 600, 150 and 50 pixels. The label's and the status
// text's panels widen to their text while the window has room. A text still wider than its panel
// is cut visibly, with "…", and is whole in the panel's tooltip: a port name cut short must not
// read as another port.
#include <QWidget>

class QProgressBar;

namespace corvanta::golf {

class StatusPanel;

class GolfStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit GolfStatusBar(QProgressBar* progress, QWidget* parent = nullptr);
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString& text);
    // The text as the panel shows it at its width.
    QString shownText(int panel) const;
    QString panelToolTip(int panel) const;
    int panelWidth(int panel) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<StatusPanel*> m_panels;
    QProgressBar* m_progress;
};

} // namespace corvanta::golf
