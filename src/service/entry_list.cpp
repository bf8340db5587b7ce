/*
 * Turns decrypted vault text into a list of entries and back into JSON, reusing the stored bytes
 * where an entry needs no change. Reading first tries a quick scan that yields slices of base_;
 * text that the scan or an entry's parse rejects goes through the strict reader instead. Each item
 * records where its text lies, in base_ or in a string of owned_, and set and append add strings
 * there. append_json joins those texts, or copies base_ whole while base_is_list_ holds.
 */
#include "service/entry_list.h"

#include <algorithm>
#include <utility>

#include "korvane/fw/envelope.h"
#include "korvane/fw/strict_json.h"
#include "service/password.h"
#include "util/crypto.h"
#include "util/json_scan.h"
#include "util/secret.h"
#include "util/text.h"

namespace korvane {
namespace {

using nlohmann::json;

fw::Error reading_failed(const std::string& message) {
    return fw::Error("deserialization_failed: " + message);
}

// Whether normalize_entry would leave the entry (an object in the writer's form) as it is:
// "id", "createdAt" and "updatedAt" present, "type" and "dataType" both strings.
bool is_normalised(std::string_view object_text) {
    bool id = false, created = false, updated = false, type = false, data_type = false;
    for_each_member(object_text, [&](std::string_view key, std::string_view value) {
        const bool text = !value.empty() && value[0] == '"';
        if (key == "id") {
            id = true;
        } else if (key == "createdAt") {
            created = true;
        } else if (key == "updatedAt") {
            updated = true;
        } else if (key == "type") {
            type = text;
        } else if (key == "dataType") {
            data_type = text;
        }
        return true;
    });
    return id && created && updated && type && data_type;
}

}  // namespace

EntryList::~EntryList() {
    wipe(base_);
    for (std::string& text : owned_) wipe(text);
}

EntryList::Item EntryList::own(std::string text, std::size_t nesting) {
    // The source number is taken after the push, so it is the index plus one: the first owned text
    // gets 1 and text() reads owned_[0]. That leaves 0 free to mean base_.
    owned_.push_back(std::move(text));
    return Item{0, owned_.back().size(), nesting, owned_.size()};
}

EntryList::Item EntryList::written(const json& entry) {
    auto text = fw::dump_compact(entry);
    if (!text) {
        // Only the first failure's message is kept. The item still gets an empty text, so later
        // entries keep their indices, and writable() reports the failure before append_json writes
        // anything.
        if (write_error_.empty()) write_error_ = text.error().text();
        return own(std::string(), fw::json_nesting(entry));
    }
    return own(std::move(*text), fw::json_nesting(entry));
}

fw::Result<EntryList> EntryList::read(std::string plaintext) {
    return read(std::move(plaintext), true);
}

fw::Result<EntryList> EntryList::read_decrypted(std::string plaintext) {
    return read(std::move(plaintext), false);
}

fw::Result<EntryList> EntryList::read(std::string plaintext, bool utf8_checked) {
    EntryList list;
    list.base_ = std::move(plaintext);
    // The scan accepts nothing but UTF-8 (it checks every string and allows only ASCII
    // outside them), so a text it takes needs no check of its own.
    std::optional<JsonArrayScan> scan;
    if (!utf8_checked) {
        scan = scan_json_array(list.base_, fw::kMaxJsonNesting);
        if (!scan) {
            // A failed scan does not prove bad UTF-8; the text may just not be an array. The
            // separate check runs only then, and valid text goes on to the strict reader.
            if (auto failed = utf8_failure(list.base_)) {
                return fw::Error("decryption_failed: " + std::move(*failed).text());
            }
        }
    }
    if (is_blank(list.base_)) return list;
    if (utf8_checked) scan = scan_json_array(list.base_, fw::kMaxJsonNesting);

    // The common case: the array the host wrote, whose entries need no parsing at all.
    if (scan) {
        // verbatim stays true while each entry is still a slice of base_. readable turns false at
        // the first entry that does not parse, which abandons this whole path.
        bool verbatim = true;
        bool readable = true;
        list.items_.reserve(scan->elements.size());
        for (const JsonElementSpan& element : scan->elements) {
            const std::string_view text(list.base_.data() + element.offset, element.length);
            if (element.is_object && element.written_form && is_normalised(text)) {
                list.items_.push_back(Item{element.offset, element.length, element.nesting, 0});
                continue;
            }
            verbatim = false;
            fw::JsonReadResult parsed = fw::read_json(text);
            if (!parsed.value) {
                readable = false;
                break;
            }
            auto changed = normalize_entry(*parsed.value);
            if (!changed) return std::move(changed).error();
            list.normalised_ = *changed || list.normalised_;
            list.items_.push_back(list.written(*parsed.value));
        }
        if (readable) {
            // Untouched entries are not enough: with spaces between the elements base_ is longer
            // than the joined list, so json_size() would count bytes the compact form lacks. Such
            // a list keeps its slices but is joined anew.
            list.base_is_list_ = verbatim && scan->compact;
            return list;
        }
        // Undoes the partial result, since the strict reader below starts again from the first
        // entry and would otherwise add to it. Reading the text whole also makes an error position
        // refer to the vault text, not to one entry.
        for (std::string& text : list.owned_) wipe(text);
        list.owned_.clear();
        list.items_.clear();
        list.normalised_ = false;
    }

    // Any other text goes through the strict reader whole, which also words its failures.
    auto parsed = fw::parse_strict_json_with_position(list.base_);
    if (!parsed) return reading_failed(parsed.error().text());
    json* entries = nullptr;
    if (parsed->is_array()) {
        entries = &*parsed;
    } else if (parsed->is_object()) {
        auto found = parsed->find("passwords");
        if (found != parsed->end() && found->is_array()) entries = &*found;
    }
    if (entries == nullptr) return list;
    list.items_.reserve(entries->size());
    for (json& entry : *entries) {
        auto changed = normalize_entry(entry);
        if (!changed) return std::move(changed).error();
        list.normalised_ = *changed || list.normalised_;
        list.items_.push_back(list.written(entry));
    }
    return list;
}

// The index must be below size(). The view points into this list's own strings, so don't keep it
// across set, append or a move of the list: a growing owned_ relocates its strings, and short ones
// carry their characters with them.
std::string_view EntryList::text(std::size_t index) const {
    const Item& item = items_[index];
    const std::string& source = item.source == 0 ? base_ : owned_[item.source - 1];
    return std::string_view(source).substr(item.offset, item.length);
}

json EntryList::value(std::size_t index) const {
    fw::JsonReadResult parsed = fw::read_json(text(index));
    // Text that cannot be read gives a null value, as happens for the empty text left by a failed
    // write.
    return parsed.value ? std::move(*parsed.value) : json();
}

void EntryList::set(std::size_t index, const json& entry) {
    // A replaced text stays in owned_ until the destructor wipes it; removing it would shift the
    // positions that other items refer to.
    items_[index] = written(entry);
    base_is_list_ = false;
}

void EntryList::append(const json& entry) {
    items_.push_back(written(entry));
    base_is_list_ = false;
}

void EntryList::erase(std::size_t index) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    base_is_list_ = false;
}

std::size_t EntryList::nesting() const {
    std::size_t deepest = 0;
    for (const Item& item : items_) deepest = std::max(deepest, item.nesting);
    // The added one is the list's own array: entries nested at most 3 deep give 4, and an empty
    // list gives 1.
    return deepest + 1;
}

std::size_t EntryList::json_size() const {
    if (base_is_list_) return base_.size();
    // Two brackets plus one comma between neighbours: entries of 10, 20 and 30 bytes give 2 + 2 +
    // 60 = 64.
    std::size_t size = 2 + (items_.empty() ? 0 : items_.size() - 1);
    for (const Item& item : items_) size += item.length;
    return size;
}

fw::Result<void> EntryList::writable() const {
    if (!write_error_.empty()) return fw::Error(write_error_);
    return {};
}

fw::Result<void> EntryList::append_json(std::string& out) const {
    if (auto ok = writable(); !ok) return ok;
    if (base_is_list_) {
        out.append(base_);
        return {};
    }
    // Reserving the full size first keeps the appends below from reallocating midway, which would
    // leave copies of entry text behind in freed memory.
    out.reserve(out.size() + json_size());
    out.push_back('[');
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out.push_back(',');
        out.append(text(i));
    }
    out.push_back(']');
    return {};
}

// Indices must be below size() but need not be sorted or distinct; one listed twice is counted
// twice here and written twice by append_json_of.
std::size_t EntryList::json_size_of(const std::vector<std::size_t>& indices) const {
    std::size_t size = 2 + (indices.empty() ? 0 : indices.size() - 1);
    for (std::size_t index : indices) size += items_[index].length;
    return size;
}

void EntryList::append_json_of(const std::vector<std::size_t>& indices, std::string& out) const {
    out.reserve(out.size() + json_size_of(indices));
    out.push_back('[');
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (k > 0) out.push_back(',');
        out.append(text(indices[k]));
    }
    out.push_back(']');
}

json EntryList::to_json() const {
    WipedText text;
    if (append_json(text.text)) {
        fw::JsonReadResult parsed = fw::read_json(text.text);
        if (parsed.value) return std::move(*parsed.value);
    }
    // Reached when the joined text could not be written or read. Building entry by entry keeps the
    // list's length, with null in place of an unreadable entry.
    json entries = json::array();
    for (std::size_t i = 0; i < items_.size(); ++i) entries.push_back(value(i));
    return entries;
}

}  // namespace korvane
