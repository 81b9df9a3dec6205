/*
 * Shows a byte buffer as hex rows in a fixed-width font; setBytes keeps a copy and rebuilds the
 * whole text on each call.
 */
#include "HexView.h"

#include <QFontDatabase>

namespace corvanta::golf {

HexView::HexView(int bytesPerRow, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_bytesPerRow(bytesPerRow) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void HexView::setBytes(const std::vector<uint8_t>& bytes) {
    m_bytes = bytes;
    QString text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % static_cast<size_t>(m_bytesPerRow) == 0) {
            if (i > 0)
                text += QLatin1Char('\n');
            // Each row begins with its offset as eight uppercase hex digits; with 16 bytes a row,
            // the second row begins "00000010".
            text += QStringLiteral("%1 ").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        }
        text += QStringLiteral(" %1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    setPlainText(text);
}

} // namespace corvanta::golf
