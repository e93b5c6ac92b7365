#pragma once

#include "Inspectors/ClipEffect.h"

#include <QColor>
#include <QIcon>

namespace quarrow::app {

/// The colour an effect kind is drawn in: the list's symbols, the trim strip's bars, the clip cards' badges.
QColor effectColor(EffectColor color);
/// A kind's symbol in its colour.
QIcon effectIcon(EffectKind kind);

}  // namespace quarrow::app
