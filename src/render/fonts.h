#pragma once
// The one font family of every window: the Japanese proportional Gothic the windows were designed
// with, falling back to its metric-compatible free stand-in (IPA P Gothic) and then to any CJK
// font, so Japanese captions and legends render wherever the program runs.

#include <QFont>

namespace qbem::ui {

QFont gothicFont(qreal point_size);

}  // namespace qbem::ui
