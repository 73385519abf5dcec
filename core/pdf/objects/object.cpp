/*
 * Holds a PDF object's body either as an owned string or as a view of a buffer kept by the caller,
 * and checks once at construction whether that body is valid UTF-8. text() returns the body itself
 * when it is valid, else a lossily decoded copy made on the first call under call_once, so
 * concurrent callers build it once. ObjectIndex maps object numbers to shared handles.
 */
#include "core/pdf/objects/object.hpp"

#include <utility>

#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {

PdfObject::PdfObject(std::uint32_t number, std::uint16_t generation, std::string body)
    : number_(number), generation_(generation), owned_(std::move(body)) {
  // body_ is set in the body, after owned_ holds the moved string, so the view refers to this
  // object's own copy.
  body_ = owned_;
  valid_utf8_ = util::is_valid_utf8(body_);
}

PdfObject::PdfObject(Viewing, std::uint32_t number, std::uint16_t generation, std::string_view body)
    : number_(number), generation_(generation), valid_utf8_(util::is_valid_utf8(body)), body_(body) {}

std::shared_ptr<const PdfObject> PdfObject::viewing(std::uint32_t number, std::uint16_t generation,
                                                    std::string_view body) {
  // The view is kept as it is, so the caller's buffer must outlive the object.
  return std::shared_ptr<const PdfObject>(new PdfObject(Viewing{}, number, generation, body));
}

std::string_view PdfObject::text() const {
  if (valid_utf8_) return body_;
  std::call_once(lossy_once_, [this] { lossy_text_ = util::decode_utf8_lossy(body_); });
  return lossy_text_;
}

void ObjectIndex::insert(ObjectHandle object) {
  const std::uint32_t number = object->number();
  // A later object with the same number replaces the earlier one.
  objects_.insert_or_assign(number, std::move(object));
}

const PdfObject* ObjectIndex::find(std::uint32_t number) const {
  const auto found = objects_.find(number);
  return found == objects_.end() ? nullptr : found->second.get();
}

ObjectHandle ObjectIndex::handle(std::uint32_t number) const {
  const auto found = objects_.find(number);
  return found == objects_.end() ? nullptr : found->second;
}

}  // namespace scrivex_core::pdf
