/*
 * Parsing runs in two stages: pugixml builds its own tree, then XmlBuilder copies the root element
 * into XmlNodes while enforcing the limits. parse() checks the input size first, then the
 * top-level nodes, and only then starts the copy; a failed check leaves the document unset and
 * gives the reason in error. The lookups return pointers into the copied tree, so these are valid
 * only while the nodes they came from live.
 */
#include "platform/core/Xml.h"

#include <algorithm>
#include <new>

#include <pugixml.hpp>

namespace talon {

const std::string* XmlNode::findAttribute(std::string_view name) const {
    for (const auto& a : attributes_)
        if (a.name == name) return &a.value;
    return nullptr;
}

// An attribute that is present but empty gives an empty string, not the fallback.
std::string XmlNode::attribute(std::string_view name, std::string_view fallback) const {
    const std::string* value = findAttribute(name);
    return value ? *value : std::string(fallback);
}

const XmlNode* XmlNode::child(std::string_view name) const {
    for (const auto& c : children_)
        if (c.name_ == name) return &c;
    return nullptr;
}

std::vector<const XmlNode*> XmlNode::childrenNamed(std::string_view name) const {
    std::vector<const XmlNode*> found;
    for (const auto& c : children_)
        if (c.name_ == name) found.push_back(&c);
    return found;
}

std::string XmlNode::childText(std::string_view name, std::string_view fallback) const {
    const XmlNode* c = child(name);
    return c ? c->text_ : std::string(fallback);
}

// Copies the parser's tree into ours and checks what pugixml lets through.
class XmlBuilder {
  public:
    explicit XmlBuilder(const XmlLimits& limits) : limits_(limits) {}

    // Copies depth first, with the root at depth 1. Both limits are checked before the element is
    // copied, so the recursion cannot run past maxDepth by more than one call. nodes_ counts
    // elements over the whole tree, not text or attributes. On failure the target stays half
    // filled and the caller must drop it.
    bool build(const pugi::xml_node& from, XmlNode& to, int depth) {
        if (depth > limits_.maxDepth)
            return fail("XML: nested deeper than " + std::to_string(limits_.maxDepth));
        if (++nodes_ > limits_.maxNodes)
            return fail("XML: more than " + std::to_string(limits_.maxNodes) + " nodes");
        to.name_ = from.name();
        // These views point at pugixml's strings, not at to.attributes_, whose strings may move
        // when the vector grows.
        std::vector<std::string_view> names;
        for (const auto& a : from.attributes()) {
            to.attributes_.push_back({a.name(), a.value()});
            names.emplace_back(a.name());
        }
        // Sorting puts equal names side by side, so b, a, b becomes a, b, b and one pass over
        // neighbours finds the duplicate.
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end())
            return fail("XML: duplicate attribute on <" + to.name_ + ">");
        for (const auto& c : from.children()) {
            switch (c.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                // Text around child elements is joined in order: <a>x<b/>y</a> gives "xy".
                to.text_ += c.value();
                break;
            case pugi::node_element:
                to.children_.emplace_back();
                // The reference to back() holds during the call, because the recursion adds only
                // to that child's own vectors. The next emplace_back() may move it, but by then it
                // is finished.
                if (!build(c, to.children_.back(), depth + 1)) return false;
                break;
            default:
                break;
            }
        }
        return true;
    }

    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }
    const std::string& error() const { return error_; }

  private:
    // Held by reference, so the limits must outlive the builder, as the argument of parse() does.
    const XmlLimits& limits_;
    std::size_t nodes_ = 0;
    std::string error_;
};

XmlParseResult XmlDocument::parse(std::string_view text, const XmlLimits& limits) {
    XmlParseResult result;
    if (text.size() > limits.maxInputBytes) {
        result.error = "XML: input too large";
        return result;
    }
    // parse_default is cdata, escapes (predefined entities and character references only),
    // attribute whitespace normalisation and end-of-line handling. parse_doctype stays off,
    // so a DOCTYPE and its internal subset are skipped unread; comments, processing
    // instructions and the declaration are dropped. parse_fragment only makes pugixml keep
    // text outside the root, which it would otherwise drop unseen; the checks below refuse it.
    constexpr unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute |
                                 pugi::parse_eol | pugi::parse_fragment;
    try {
        pugi::xml_document doc;
        const pugi::xml_parse_result parsed =
            doc.load_buffer(text.data(), text.size(), options, pugi::encoding_auto);
        if (!parsed) {
            result.error =
                std::string("XML: ") + parsed.description() + " at offset " + std::to_string(parsed.offset);
            return result;
        }
        pugi::xml_node root;
        for (const auto& c : doc.children()) {
            if (c.type() == pugi::node_element) {
                if (root) {
                    result.error = "XML: more than one root element";
                    return result;
                }
                root = c;
            } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                result.error = "XML: text outside the root element";
                return result;
            }
        }
        if (!root) {
            result.error = "XML: no root element";
            return result;
        }
        XmlDocument document;
        XmlBuilder builder(limits);
        if (!builder.build(root, document.root_, 1)) {
            result.error = builder.error();
            return result;
        }
        result.document = std::move(document);
    } catch (const std::bad_alloc&) {
        result.document.reset();
        result.error = "XML: out of memory";
    }
    return result;
}

} // namespace talon
