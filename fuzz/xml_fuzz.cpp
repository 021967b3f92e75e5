// XML reader on arbitrary text: an error or a tree that can be walked, never a crash.
#include "platform/core/Xml.h"

#include <cstdlib>
#include <string_view>
#include <vector>

using namespace talon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const XmlParseResult parsed = XmlDocument::parse({reinterpret_cast<const char*>(data), size});
    // The result must be consistent: a failure carries a message and a success carries none.
    if (!parsed) {
        if (parsed.error.empty()) std::abort();
        return 0;
    }
    if (!parsed.error.empty()) std::abort();
    std::size_t total = 0;
    // An explicit stack instead of recursion, so deep nesting cannot exhaust the call stack during
    // the walk. The pointers refer into the parsed document, which outlives the loop.
    std::vector<const XmlNode*> open{&parsed.document->root()};
    while (!open.empty()) {
        const XmlNode* node = open.back();
        open.pop_back();
        if (node->name().empty()) std::abort();
        total += node->text().size();
        for (const auto& a : node->attributes()) {
            // An attribute that is listed must also be found by its name.
            const std::string* found = node->findAttribute(a.name);
            if (!found) std::abort();
            total += found->size();
        }
        for (const auto& c : node->children())
            open.push_back(&c);
    }
    (void)total;
    return 0;
}
