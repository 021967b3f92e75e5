// A small read-only XML tree for documents that come from outside (the ad feed).
// Parsing never reads a DTD and never expands entities other than the five predefined
// ones and numeric character references; a custom entity reference stays literal text.
// The tree is our own type so callers never see the parser library.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talon {

struct XmlAttribute {
    std::string name;
    std::string value;
};

class XmlNode {
  public:
    const std::string& name() const { return name_; }
    // Direct text and CDATA content of this element, concatenated, as the parser delivers it.
    const std::string& text() const { return text_; }

    const std::vector<XmlAttribute>& attributes() const { return attributes_; }
    // nullptr when absent; lets callers tell a missing attribute from an empty one.
    const std::string* findAttribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const { return findAttribute(name) != nullptr; }
    std::string attribute(std::string_view name, std::string_view fallback = {}) const;

    // Child elements in document order.
    const std::vector<XmlNode>& children() const { return children_; }
    const XmlNode* child(std::string_view name) const; // first child element of that name
    std::vector<const XmlNode*> childrenNamed(std::string_view name) const;
    std::string childText(std::string_view name, std::string_view fallback = {}) const;

  private:
    friend class XmlBuilder;
    std::string name_;
    std::string text_;
    std::vector<XmlAttribute> attributes_;
    std::vector<XmlNode> children_;
};

struct XmlLimits {
    std::size_t maxInputBytes = 4u << 20;
    int maxDepth = 256;
    std::size_t maxNodes = 200000;
};

struct XmlParseResult;

class XmlDocument {
  public:
    // Needs exactly one root element, no text outside it and unique attribute names.
    static XmlParseResult parse(std::string_view text, const XmlLimits& limits = {});

    const XmlNode& root() const { return root_; }

  private:
    friend class XmlBuilder;
    XmlNode root_;
};

struct XmlParseResult {
    std::optional<XmlDocument> document; // set on success
    std::string error;                   // empty on success

    explicit operator bool() const { return document.has_value(); }
};

} // namespace talon
