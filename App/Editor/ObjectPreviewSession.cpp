#include "App/Editor/ObjectPreviewSession.h"

#include <utility>

namespace qm {

ObjectPreviewSession::ObjectPreviewSession(DesignObject original)
    : original_(original), preview_(std::move(original))
{
}

void ObjectPreviewSession::update(DesignObject edited)
{
    preview_ = std::move(edited);
}

std::optional<DesignCommand> ObjectPreviewSession::commit(const Design& design,
                                                          const std::optional<Uuid>& selected) const
{
    if (selected != original_->id())
        return std::nullopt;
    const auto current = design.object(original_->id());
    if (!current || !(*current == *original_) || *preview_ == *original_)
        return std::nullopt;
    return DesignCommand(DesignCommand::ReplaceObject{preview_->id(), *preview_});
}

} // namespace qm
