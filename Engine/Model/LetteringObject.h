#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringParameters.h"
#include "Engine/Model/ObjectBase.h"

namespace qm {

// A lettering's own font, or none: read like an optional font. Copies share one font until a
// copy is changed, which then changes a font of its own, so copying a lettering does not copy
// its glyphs.
class EmbeddedFont {
public:
    EmbeddedFont() = default;
    EmbeddedFont(std::nullopt_t) {}
    EmbeddedFont(EmbroideryFont font) : font_(std::make_shared<EmbroideryFont>(std::move(font))) {}
    EmbeddedFont(std::optional<EmbroideryFont> font)
    {
        if (font)
            font_ = std::make_shared<EmbroideryFont>(std::move(*font));
    }

    bool has_value() const { return font_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { font_.reset(); }

    // The font itself, shared: while a share is held, a change through any copy changes a
    // font of its own, so the shared one stays as it was.
    std::shared_ptr<const EmbroideryFont> shared() const { return font_; }

    const EmbroideryFont& operator*() const { return *font_; }
    const EmbroideryFont* operator->() const { return font_.get(); }
    EmbroideryFont& operator*() { return *own(); }
    EmbroideryFont* operator->() { return own(); }

    operator std::optional<EmbroideryFont>() const
    {
        return font_ ? std::optional<EmbroideryFont>(*font_) : std::nullopt;
    }

    bool operator==(const EmbeddedFont& other) const
    {
        return font_ == other.font_ || (font_ && other.font_ && *font_ == *other.font_);
    }
    bool operator==(const std::optional<EmbroideryFont>& other) const
    {
        return font_ ? other && *font_ == *other : !other;
    }
    bool operator==(const EmbroideryFont& other) const { return font_ && *font_ == other; }

private:
    // The font for a change: unshared first.
    EmbroideryFont* own()
    {
        if (font_ && font_.use_count() > 1)
            font_ = std::make_shared<EmbroideryFont>(*font_);
        return font_.get();
    }

    std::shared_ptr<EmbroideryFont> font_;
};

// A text set in an embroidery font. `embeddedFont` is a full copy of the font kept with the
// object, so the design never depends on an installed font.
struct LetteringObject {
    ObjectBase base;
    std::string text;
    std::string fontID;
    EmbeddedFont embeddedFont;
    std::optional<AffineTransformMM> transform;
    LetteringParameters parameters;

    LetteringObject() = default;
    LetteringObject(ObjectBase base, std::string text, std::string fontID, LetteringParameters parameters)
        : base(std::move(base)), text(std::move(text)), fontID(std::move(fontID)), parameters(std::move(parameters))
    {
    }

    bool operator==(const LetteringObject&) const = default;

    Json toJson() const;
    static LetteringObject fromJson(const Json& json);
};

} // namespace qm
