// The journey tree of the data module: All > mode > journey, built from the view.
#include "DataModuleTervin.h"
#include "TreeFunc.h"

namespace corvanta {

std::string modeDisplayName(const std::array<std::string, 4>& names, int32_t mode)
{
    if (mode >= 1 && mode <= 4)
        return names[static_cast<size_t>(mode - 1)];
    return std::to_string(mode);
}

std::string padJourneyIndex(int32_t journeyIndex)
{
    if (journeyIndex < 0) {
        // Keeps the sign readable in front of the number ("-07"), as the tree selection reads it.
        std::string digits = std::to_string(-static_cast<int64_t>(journeyIndex));
        return "-" + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits;
    }
    std::string digits = std::to_string(journeyIndex);
    return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

void TdmTervin::buildPath(const TrackRecord& r, bool startsJourney)
{
    m_path.clear();
    m_path.emplace_back("All");
    m_path.push_back(modeDisplayName(ModeName, r.isNull(MODE) ? 1 : r.mode()));
    if (startsJourney) {
        LastJourneyIndex = r.journeyIndex();
        JourneyLabel = padJourneyIndex(r.journeyIndex());
        m_journeyFirstTime = formatLogDateTime(r.gpsDateTime());
    }
    m_path.push_back(JourneyLabel + "." + m_journeyFirstTime);
}

const std::vector<std::string>& TdmTervin::GetFieldList()
{
    const TrackRecord& r = CDSTervin.current();
    buildPath(r, CDSTervin.recNo() == 0 || r.journeyIndex() != LastJourneyIndex);
    return m_path;
}

void TdmTervin::CreateDBTree(TreeNodes& tree)
{
    TableControlsOff controlsOff(CDSTervin);
    tree.clear();
    tree.beginUpdate();
    m_journeyFirstTime.clear();
    LastJourneyIndex = 0;
    JourneyLabel.clear();

    // A record adds a new path only when its mode or journey differs from the record before it;
    // consecutive records of one journey share a path, so only those changes are walked.
    const int count = CDSTervin.recordCount();
    int32_t previousMode = 0;
    for (int i = 0; i < count; ++i) {
        const TrackRecord& r = CDSTervin.at(i);
        const int32_t mode = r.isNull(MODE) ? 1 : r.mode();
        const bool startsJourney = i == 0 || r.journeyIndex() != LastJourneyIndex;
        if (!startsJourney && mode == previousMode)
            continue;
        previousMode = mode;
        buildPath(r, startsJourney);
        AddTreePath(tree, m_path);
    }
    m_path.clear();
    tree.alphaSort();
    tree.endUpdate();

    if (count > 1) {
        TreeNode* node = tree.nodeAt(1);
        tree.select(node ? node : tree.nodeAt(0));
    }
    CDSTervin.first();
}

} // namespace corvanta
