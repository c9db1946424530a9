/*
 * Scales each axis on its own, e.g. 1600 by 880 onto 4800 by 2640 gives 3 and 3; an empty size on
 * either side gives the identity.
 */
#include "reports/common/PrintTransform.h"

namespace reports {

QTransform PrintTransform(QSize windowExtent, QSize printableArea)
{
    if (windowExtent.isEmpty() || printableArea.isEmpty())
        return {};
    return QTransform::fromScale(double(printableArea.width()) / windowExtent.width(),
                                 double(printableArea.height()) / windowExtent.height());
}

} // namespace reports
