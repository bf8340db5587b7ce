// The entry list as it travels through one command: each entry kept as its own compact JSON
// text (the writer's form), most of them views into the decrypted vault text. Only an entry
// that normalising or a command changes is built as a JSON value and written again; the list
// text for a reply or a save is put together from the entries' texts. Every buffer that held
// entry text is wiped when the list is dropped.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "korvane/fw/result.h"

namespace korvane {

class EntryList {
  public:
    EntryList() = default;
    EntryList(EntryList&&) noexcept = default;
    EntryList& operator=(EntryList&&) noexcept = default;
    EntryList(const EntryList&) = delete;
    EntryList& operator=(const EntryList&) = delete;
    ~EntryList();

    // Reads a decrypted vault plaintext by the accepted shapes (an array; an object whose
    // "passwords" member is an array; any other JSON value gives no entries) and normalises
    // every entry (normalize_entry). Blank text gives no entries. Takes the text over. Fails
    // with the strict reader's message and position, or with normalize_entry's text.
    static fw::Result<EntryList> read(std::string plaintext);
    // The same for a plaintext straight from the cipher that nothing has checked for UTF-8
    // yet (decrypt_data_unchecked). The scan of the common case proves it UTF-8 on its way;
    // any other text is checked before it is read at all, and fails with
    // "decryption_failed: UTF-8转换失败: {}" just as the decryption's own check would.
    static fw::Result<EntryList> read_decrypted(std::string plaintext);

    // Whether normalising changed an entry (the vault is then due a rewrite).
    bool normalised() const { return normalised_; }

    std::size_t size() const { return items_.size(); }
    // The entry's compact text (members in key order).
    std::string_view text(std::size_t index) const;
    // The entry as a JSON value.
    nlohmann::json value(std::size_t index) const;

    // Replaces, appends or removes one entry.
    void set(std::size_t index, const nlohmann::json& entry);
    void append(const nlohmann::json& entry);
    void erase(std::size_t index);

    // The container nesting of the whole list as the strict reader counts it.
    std::size_t nesting() const;

    // Fails with the writer's message when an entry that was set could not be written
    // (invalid UTF-8); append_json then writes nothing.
    fw::Result<void> writable() const;
    // Appends the list's compact JSON text, json_size() bytes, to `out`. Fails as writable().
    fw::Result<void> append_json(std::string& out) const;
    // Appends "[" + the texts of the chosen entries joined by "," + "]".
    void append_json_of(const std::vector<std::size_t>& indices, std::string& out) const;
    // The byte size of the list's JSON text, and of the text append_json_of writes.
    std::size_t json_size() const;
    std::size_t json_size_of(const std::vector<std::size_t>& indices) const;

    // The list as one JSON array value.
    nlohmann::json to_json() const;

  private:
    struct Item {
        std::size_t offset = 0;
        std::size_t length = 0;
        std::size_t nesting = 0;
        std::size_t source = 0;  // 0: the decrypted text; k: owned_[k - 1]
    };

    static fw::Result<EntryList> read(std::string plaintext, bool utf8_checked);

    Item own(std::string text, std::size_t nesting);
    Item written(const nlohmann::json& entry);

    std::string base_;                // the decrypted vault text
    std::vector<std::string> owned_;  // texts of entries written here
    std::vector<Item> items_;
    bool base_is_list_ = false;  // base_ is exactly the list's JSON text
    bool normalised_ = false;
    std::string write_error_;  // why an entry that was set could not be written
};

}  // namespace korvane
