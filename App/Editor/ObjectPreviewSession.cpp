#include "App/Editor/ObjectPreviewSession.h"

#include <utility>

#include "App/Editor/EditorSupport.h"

namespace qm {

ObjectPreviewSession::ObjectPreviewSession(DesignObject original)
    : original_(original), preview_(std::move(original))
{
}

void ObjectPreviewSession::update(DesignObject edited, bool endsOnFailure)
{
    endsOnFailure_ = endsOnFailure;
    request_.reset();
    if (*preview_ == edited)
        return;
    preview_ = std::move(edited);
    previewProven_ = lastProven_ && *lastProven_ == *preview_;
}

void ObjectPreviewSession::proved(std::uint64_t request)
{
    if (!isShownBy(request))
        return;
    previewProven_ = true;
    lastProven_ = preview_;
}

std::optional<DesignObject> ObjectPreviewSession::failed()
{
    request_.reset();
    // The edit that failed was the proven one already (no way back), or the gesture ends.
    if (endsOnFailure_ || !lastProven_ || *lastProven_ == *preview_)
        return std::nullopt;
    return lastProven_;
}

std::optional<DesignCommand> ObjectPreviewSession::commit(const Design& design,
                                                          const std::optional<Uuid>& selected) const
{
    if (selected != original_->id())
        return std::nullopt;
    const auto current = design.object(original_->id());
    if (!current || !(*current == *original_) || *preview_ == *original_)
        return std::nullopt;
    // No scene has proved the edit yet: the gesture ended before its generation came back.
    if (!previewProven_ && preview_->base().visible)
        editor::generateObject(*preview_);
    return DesignCommand(DesignCommand::ReplaceObject{preview_->id(), *preview_});
}

} // namespace qm
