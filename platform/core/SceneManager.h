// Scenes and templates from JSON files under content/, and the scene changes of the
// frame loop. A build list (content/build.json) names the scenes in build order.
//
// Scene file:   {"name": "GamePlay", "objects": [OBJECT, ...]}
// Template file: OBJECT
// OBJECT: {"name", "tag", "layer", "active", "position", "rotation" (Euler degrees),
//          "scale", "components": [{"type": "Rigidbody", "enabled": true, FIELD: VALUE...}],
//          "children": [OBJECT...], "template": "Name" (builds that template here)}
// References name objects by path from a scene root ("Canvas/Panel"); inside a
// template, "@" is the template's root and "@/Child/Leaf" an object under it.
//
// A malformed file fails the whole load (nothing is half-built and the current scene
// goes on); an unknown component type or field, a value of the wrong type or a
// reference that resolves to nothing gives one log line naming the file, the object
// and the field, and the rest of the scene loads.
#pragma once
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Reflection.h"

namespace talon {

class Engine;

struct TemplateAsset {
    std::string name;
    Json root;
};

// A template to create objects from: a template file, or a live object to clone.
struct Template {
    std::string name;
    std::shared_ptr<const TemplateAsset> asset;
    Ref<GameObject> source;
    explicit operator bool() const { return asset || source; }
};

template <> struct Codec<Template> {
    static std::string typeName() { return "Template"; }
    static Json write(const Template& t, const WriteContext& ctx);
    static bool read(const Json& j, Template& t, ReadContext& ctx);
};

class AsyncSceneLoad {
  public:
    // While false the loaded scene waits in the background and does not replace the current one.
    bool allowSceneActivation = true;
    bool loadFinished() const { return finished_.load(); }
    // 0..0.9 while loading, 0.9 when held, 1 once active.
    float progress() const;
    bool isDone() const { return activated_; }
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return name_; }

  private:
    friend class SceneManager;
    std::string name_;
    int buildIndex_ = -1;
    std::future<void> work_;
    std::shared_ptr<const Json> parsed_;
    std::string error_;
    std::atomic<bool> finished_{false};
    bool activated_ = false;
    bool failed_ = false;
};

class SceneManager {
  public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    void setContentDir(std::string dir);
    const std::string& contentDir() const { return contentDir_; }
    // Reads content/build.json; returns false (and logs) when it is missing or malformed.
    bool loadBuildList();
    void setBuildList(std::vector<std::string> scenes) { build_ = std::move(scenes); }
    const std::vector<std::string>& buildList() const { return build_; }
    int buildIndexOf(std::string_view name) const;

    // Requests a change at the start of the next frame. A scene not in the build logs a
    // failed load and changes nothing.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    std::shared_ptr<AsyncSceneLoad> loadSceneAsync(const std::string& name);
    // Blocks until a background load in flight has read its file.
    void waitForBackgroundLoad();
    // When on (the default), each frame waits for a background load in flight before it
    // starts, so that the frame a loaded scene activates in never depends on the disk or
    // on how the worker thread was scheduled. A desktop run with a real clock turns it off.
    void setDeterministicLoads(bool on) { deterministicLoads_ = on; }
    bool deterministicLoads() const { return deterministicLoads_; }
    std::string activeSceneName() const;
    int activeBuildIndex() const;

    // Builds a scene from a JSON document at once, replacing the current one; for
    // tests and tools. Returns false when the document is malformed.
    bool loadSceneFromJson(const Json& doc, const std::string& name, const std::string& file = "<memory>");

    // Templates.
    std::shared_ptr<const TemplateAsset> loadTemplate(const std::string& name);
    void addTemplate(const std::string& name, Json root);
    GameObject* instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr);
    GameObject* instantiate(const Template& t, Transform* parent = nullptr);
    // Serialises a live subtree the way a template file reads.
    Json serialize(const GameObject& root) const;

    // Step 1 of the frame.
    void applyPending();
    std::size_t lastLoadErrors() const { return lastErrors_; }

  private:
    struct Staged {
        explicit Staged(std::size_t cap) : maxObjects(cap) {}
        std::size_t maxObjects; // templates inside templates multiply; past this the load fails
        std::vector<std::unique_ptr<GameObject>> objects;
        std::vector<GameObject*> roots;
    };
    bool build(const Json& objects, Staged& out, ReadContext& ctx, const std::string& file,
               std::string& fatal);
    GameObject* buildObject(const Json& j, Staged& out, Transform* parent, ReadContext& ctx,
                            const std::string& file, std::string& fatal, int depth);
    // The steps of buildObject.
    static bool checkEntry(const Json& j, const Staged& out, const std::string& file, std::string& fatal,
                           int depth);
    static GameObject& stage(Staged& out, std::string name, Transform* parent);
    GameObject* buildFromTemplate(const Json& j, Staged& out, Transform* parent, ReadContext& ctx,
                                  const std::string& file, std::string& fatal, int depth);
    static void applyProperties(const Json& j, GameObject& go, ReadContext& ctx,
                                const std::function<std::string(const std::string&)>& where);
    static bool addComponents(const Json& j, GameObject& go, ReadContext& ctx,
                              const std::function<std::string(const std::string&)>& where,
                              std::string& fatal);
    static void setFields(const Json& cj, Component& c, const TypeInfo& ti, ReadContext& ctx,
                          const std::string& prefix);
    bool replaceScene(const Json& doc, const std::string& name, int buildIndex, const std::string& file);
    static void releaseFreeMemory();
    Json write(const GameObject& root, bool forClone) const;
    std::shared_ptr<const Json> readJsonFile(const std::string& path, std::string& error) const;
    std::string scenePath(const std::string& name) const;

    Engine& engine_;
    std::string contentDir_;
    std::vector<std::string> build_;
    std::string pendingName_;
    int pendingIndex_ = -1;
    bool pending_ = false;
    bool deterministicLoads_ = true;
    std::shared_ptr<AsyncSceneLoad> async_;
    std::mutex templatesMutex_;
    std::unordered_map<std::string, std::shared_ptr<const TemplateAsset>> templates_;
    std::size_t lastErrors_ = 0;
};

// Shorthands for game code.
GameObject* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
void Destroy(GameObject& go, float delay = 0.0f);
void Destroy(Component& c, float delay = 0.0f);
// The rotation a template is authored with: its source object's, or its file's
// "rotation"; identity when it has none.
glm::quat templateRotation(const Template& t);

} // namespace talon
