#include "PublishWorkspace/Views/PostSections.h"

namespace quarrow::app {

// The sections' contents land with the post editor's sections.
PostSection::PostSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : QWidget(parent), model_(model), desktop_(desktop) {}

PostFactsSection::PostFactsSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostFactsSection::showPost(const PublishPost&, const ResolvedPost&) {}

PostTitleSection::PostTitleSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostTitleSection::showPost(const PublishPost&, const ResolvedPost&) {}

PostTextSection::PostTextSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostTextSection::showPost(const PublishPost&, const ResolvedPost&) {}

PostChaptersSection::PostChaptersSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostChaptersSection::showPost(const PublishPost&, const ResolvedPost&) {}

PostHashtagSection::PostHashtagSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostHashtagSection::showPost(const PublishPost&, const ResolvedPost&) {}

PostTagsSection::PostTagsSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostTagsSection::showPost(const PublishPost&, const ResolvedPost&) {}

PostLinksSection::PostLinksSection(AppModel& model, Desktop& desktop, QWidget* parent)
    : PostSection(model, desktop, parent) {}
void PostLinksSection::showPost(const PublishPost&, const ResolvedPost&) {}

}  // namespace quarrow::app
