// Form entries and COCO image annotations.
#include <map>
#include <utility>

#include "core/dataset/dataset_common.hpp"
#include "core/dataset/json_pages.hpp"

namespace scrivex_core::dataset {
namespace {

using util::json::Type;

constexpr std::string_view kDefaultFormKind = "field";
constexpr std::string_view kDefaultCocoCategory = "layout";

// Maps each category's id key to its name. A category without an id is skipped, one without a
// string name gets the default, and a repeated id keeps the last name.
std::map<std::string, std::string> coco_category_names(const Value& object) {
  std::map<std::string, std::string> names;
  const Value* categories = array_member(&object, "categories");
  if (!categories) return names;
  for (const Value& category : categories->array) {
    const Value* id = member(&category, "id");
    if (!id) continue;
    const Value* name = string_member(&category, "name");
    names[value_key(*id)] = name ? name->string : std::string(kDefaultCocoCategory);
  }
  return names;
}

// Groups annotations by image id key, keeping file order within each group; an annotation without
// image_id joins no group. The "annotations" array must exist, which coco_pages checks before
// calling.
std::map<std::string, std::vector<const Value*>> coco_annotations_by_image(const Value& object) {
  std::map<std::string, std::vector<const Value*>> groups;
  for (const Value& annotation : array_member(&object, "annotations")->array) {
    if (const Value* image_id = member(&annotation, "image_id")) groups[value_key(*image_id)].push_back(&annotation);
  }
  return groups;
}

// One page per image, sized from its width and height, with one block per annotation that has a
// usable COCO box; the category name is both text and kind.
ir::Page coco_page(const Value& image, std::uint64_t number, std::vector<const Value*> annotations,
                   const std::map<std::string, std::string>& names, util::OutputBudget& budget) {
  ir::Page page;
  page.number = number;
  page.width = number_f32(image.find("width"));
  page.height = number_f32(image.find("height"));
  if (page.width && page.height) page.bbox = ir::BBox{0, 0, *page.width, *page.height};
  // Annotations are ordered by box before any is charged, so a budget cut drops the ones that come
  // last in that order.
  sort_by_box(annotations, [](const Value* a) { return bbox_from_coco_rect(member(a, "bbox")); });
  for (const Value* annotation : annotations) {
    const std::optional<ir::BBox> box = bbox_from_coco_rect(member(annotation, "bbox"));
    if (!box) continue;
    std::string name(kDefaultCocoCategory);
    if (const Value* category = member(annotation, "category_id")) {
      // A category id with no matching category keeps the default name rather than dropping the
      // block.
      if (auto found = names.find(value_key(*category)); found != names.end()) name = found->second;
    }
    // The text and the kind both hold the name.
    if (!budget.take(2 * name.size())) break;
    page.blocks.push_back(json_text_block(name, name, box, number));
  }
  return page;
}

}  // namespace

// The object entries of "form", ordered by their boxes, become one page numbered 1, with each
// entry's label (or "field") as kind. Entries without string text, or whose text cleans to
// nothing, are dropped. A form with no kept entry gives nothing, so the caller goes on to the next
// shape.
std::optional<ir::Page> form_page(const Value& object) {
  const Value* form = array_member(&object, "form");
  if (!form) return std::nullopt;
  std::vector<const Value*> entries;
  for (const Value& entry : form->array) {
    if (entry.type == Type::Object) entries.push_back(&entry);
  }
  sort_by_box(entries, [](const Value* entry) { return bbox_from_rect(member(entry, "box")); });
  ir::Page page;
  page.number = 1;
  for (const Value* entry : entries) {
    const Value* text = string_member(entry, "text");
    if (!text) continue;
    std::string cleaned = clean_text(text->string);
    if (cleaned.empty()) continue;
    const Value* label = string_member(entry, "label");
    page.blocks.push_back(json_text_block(label ? label->string : std::string(kDefaultFormKind), std::move(cleaned),
                                          bbox_from_rect(member(entry, "box")), 1));
  }
  if (page.blocks.empty()) return std::nullopt;
  size_from_extent(page);
  return page;
}

// Gives one page per object element of "images". It gives nothing when either "images" or
// "annotations" is missing.
std::vector<ir::Page> coco_pages(const Value& object, util::OutputBudget& budget) {
  std::vector<ir::Page> pages;
  const Value* images = array_member(&object, "images");
  if (!images || !array_member(&object, "annotations")) return pages;
  const std::map<std::string, std::string> names = coco_category_names(object);
  std::map<std::string, std::vector<const Value*>> groups = coco_annotations_by_image(object);
  std::uint64_t number = 0;
  for (const Value& image : images->array) {
    if (image.type != Type::Object) continue;
    // Counting comes before the id check, so an image without an id still uses up a number: for
    // three object images where the second lacks an id, the pages are 1 and 3.
    ++number;
    const Value* id = image.find("id");
    if (!id) continue;
    std::vector<const Value*> annotations;
    // Taken out of the grouping: a second image with the same id gets none.
    if (auto group = groups.find(value_key(*id)); group != groups.end()) annotations = std::exchange(group->second, {});
    pages.push_back(coco_page(image, number, std::move(annotations), names, budget));
  }
  return pages;
}

}  // namespace scrivex_core::dataset
