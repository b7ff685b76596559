/*
 * Builds a font sized in points, not pixels, from a family list that Qt tries in order, the
 * generic one last.
 */
#include "render/fonts.h"

#include <QStringList>

namespace qbem::ui {

QFont gothicFont(qreal point_size) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Sans Serif")});
  font.setPointSizeF(point_size);
  return font;
}

}  // namespace qbem::ui
