#pragma once
// A read-only hex view of a byte buffer, a fixed number of bytes a row.
#include <QPlainTextEdit>

#include <cstdint>
#include <vector>

namespace corvanta::golf {

class HexView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit HexView(int bytesPerRow, QWidget* parent = nullptr);
    void setBytes(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    void clearBytes() { setBytes({}); }

private:
    int m_bytesPerRow;
    std::vector<uint8_t> m_bytes;
};

} // namespace corvanta::golf
