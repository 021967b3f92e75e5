// Downloads the ad configuration feed once, from the configuration server and the
// package identifier in the settings, and hands its network lists and identifiers to
// the sequencer and its promotion links to the pop-up. A failed download starts the
// sequencer offline from the identifiers saved by an earlier run.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/core/Xml.h"

namespace talon {

class WebRequest;

class Reader : public Behaviour {
    TALON_COMPONENT(Reader)
  public:
    // The largest feed taken; a longer body is a failed download.
    static constexpr std::size_t defaultMaxBytes = 512u * 1024u;

    std::string url;
    std::string result;
    // The root element of the last feed parsed, for the whole process.
    static inline std::shared_ptr<const XmlDocument> xmlObj;
    std::vector<std::string> Adids;

    void start() override;
    void seturl();
    void SendRequest();
    Routine WaitForRequest(std::shared_ptr<WebRequest> download);
    void getIDs();

    // A list attribute split at every comma; empty pieces stay.
    static std::vector<std::string> split(const std::string& value);
};

} // namespace talon
