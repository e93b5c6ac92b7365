#include "QuarrowKit/Align/SyncMark.h"

#include "QuarrowKit/Core/RecordFields.h"

namespace quarrow {
namespace {

constexpr auto kFields = record::Fields<SyncMark>().required("a", &SyncMark::a).required("b", &SyncMark::b);

}  // namespace

SyncMark::SyncMark(double a, double b) : id(base::Uuid::random()), a(a), b(b) {}

// Every read starts from a new mark, so that each gets an id of its own.
SyncMark SyncMark::fromJson(const base::Json& object) { return kFields.read(object, SyncMark(0, 0)); }

base::Json SyncMark::toJson() const { return kFields.write(*this); }

}  // namespace quarrow
