#include "Inspectors/Views/EffectStyle.h"

#include "Support/Views/Colors.h"
#include "Support/Views/Symbols.h"

namespace quarrow::app {

QColor effectColor(EffectColor color) {
    switch (color) {
    case EffectColor::orange:
        return Colors::orange();
    case EffectColor::teal:
        // Apart from both cyan (freeze frames) and mint, which sit beside it on the clip cards.
        return QColor(0x3a, 0xa8, 0xb8);
    case EffectColor::cyan:
        return Colors::cyan();
    case EffectColor::purple:
        return Colors::purple();
    case EffectColor::pink:
        return Colors::pink();
    }
    return Colors::orange();
}

QIcon effectIcon(EffectKind kind) {
    const EffectKindLook& look = lookOf(kind);
    return Symbols::tinted(look.symbol, effectColor(look.color));
}

}  // namespace quarrow::app
