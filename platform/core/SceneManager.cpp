/*
 * Builds game objects from JSON, for whole scenes and for single templates, and writes live
 * objects back to JSON. Scene requests by name or build position only leave a note or start a
 * background read; applyPending carries them out later through replaceScene. Scenes and instances
 * share one route: buildObject fills a Staged list, references are resolved once the objects
 * exist, and only then does Engine::adopt take them over. A fatal error drops the staged objects,
 * while lesser errors are collected in the ReadContext and logged, and the load goes on. Template
 * files are cached by name under templatesMutex_.
 */
#include "platform/core/SceneManager.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include "platform/core/JsonText.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectProperties.h"

namespace talon {

namespace {
// Depth counts both "children" levels and template expansions, so a template that uses itself ends
// here instead of exhausting the stack.
constexpr int kMaxDepth = 64;

// Scene and template names become file names inside content/: plain names only.
bool plainName(const std::string& name) {
    return Content::plainName(name);
}
// Far above any scene of the game (a few hundred objects) or a single template (tens),
// far below what a few kilobytes of templates that nest one another can expand to.
constexpr std::size_t kMaxObjectsPerScene = 100000;
constexpr std::size_t kMaxObjectsPerInstantiate = 10000; // also per template entry of a scene

// A clone refers to objects outside the cloned subtree by identity, "@#<instance id>",
// so that two objects of one name cannot swap.
const char* const kIdentityPrefix = "@#";

// How many objects answer to a path below these roots; a path names the first of them.
std::size_t countMatches(const std::vector<Transform*>& level, std::string_view path) {
    // For "A/B" the part is "A" and the rest "B". Every sibling named "A" is followed, so two
    // roots "A" with one child "B" each give 2.
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    std::size_t n = 0;
    for (Transform* t : level) {
        if (t->gameObject().name() != part) continue;
        n += slash == std::string_view::npos ? 1 : countMatches(t->children(), path.substr(slash + 1));
    }
    return n;
}
// Roots that are being removed are left out before the count; the levels below are counted as they
// stand.
std::size_t countMatches(const std::vector<GameObject*>& roots, std::string_view path) {
    std::vector<Transform*> level;
    for (GameObject* r : roots)
        if (!r->isRemoving()) level.push_back(&r->transform());
    return countMatches(level, path);
}

// A reference inside a template: "@" is the root, "@/A/B" below it.
GameObject* resolveRelative(GameObject* root, const std::string& path) {
    // The root is null until its whole tree has been built, so a relative reference can only be
    // resolved after that.
    if (!root) return nullptr;
    if (path == "@") return root;
    if (path.rfind("@/", 0) != 0) return nullptr;
    // substr(2) drops the leading "@/", which leaves a path that starts at the root's children.
    Transform* t = root->transform().find(std::string_view(path).substr(2));
    return t ? &t->gameObject() : nullptr;
}
} // namespace

// ---------------------------------------------------------------- template codec

Json Codec<Template>::write(const Template& t, const WriteContext& ctx) {
    // Three forms that read() takes back: a plain text for a template asset, an object with an
    // "object" reference for a live source, and null for an empty template.
    if (t.asset) return t.asset->name;
    if (t.source) return Json{{"object", ctx.ref(t.source.get())}};
    return nullptr;
}

bool Codec<Template>::read(const Json& j, Template& t, ReadContext& ctx) {
    if (j.is_null()) {
        t = Template();
        return true;
    }
    if (j.is_string()) {
        t.name = j.get<std::string>();
        t.asset = ctx.loadTemplate ? ctx.loadTemplate(t.name) : nullptr;
        // The name is kept and the result is still true: the value had the right form, and the
        // error already says what is missing.
        if (!t.asset) ctx.error("template '" + t.name + "' not found");
        return true;
    }
    if (j.is_object() && j.contains("object") && j["object"].is_string()) {
        Ref<GameObject> tmp;
        Template* tp = &t;
        std::string path = j["object"].get<std::string>();
        // The label is copied because setFields overwrites and then clears ctx.where before the
        // deferred step runs.
        std::string where = ctx.where;
        // The step keeps a pointer to the field and a reference to ctx, so both must stay in place
        // until runDeferred has been called on this same ctx.
        ctx.later([tp, path, where, &ctx] {
            GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
            if (!go) ctx.errors.push_back(where + ": reference '" + path + "' resolves to nothing");
            tp->name = path;
            tp->source = Ref<GameObject>(go);
        });
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- async load

float AsyncSceneLoad::progress() const {
    // 0.9 means that the reading has ended, with or without success, and it stays there while
    // activation is held back; 1 comes only after the scene has gone live.
    if (activated_) return 1.0f;
    return finished_.load() ? 0.9f : 0.0f;
}

// ---------------------------------------------------------------- manager

SceneManager::SceneManager(Engine& engine)
    : engine_(engine), contentDir_(Content::defaultFolder().string()) {}

SceneManager::~SceneManager() {
    // The background task uses this manager to read its file, so the manager must not go away
    // before the task has ended.
    if (async_ && async_->work_.valid()) async_->work_.wait();
}

void SceneManager::setContentDir(std::string dir) {
    contentDir_ = std::move(dir);
    // The cache is keyed by name alone, so entries from the former folder would hide files of the
    // same name in the new one. Templates registered through addTemplate are dropped too.
    std::lock_guard lock(templatesMutex_);
    templates_.clear();
}

// The old scene went and the new one was built beside it: most of what the old one
// held is free now, in the middle of the heap, where the allocator keeps it for the
// process. Hand those pages back, or the high-water mark creeps up with every change
// of scene over hours of play.
void SceneManager::releaseFreeMemory() {
#if defined(__GLIBC__)
    // With other C libraries this function does nothing.
    malloc_trim(0);
#endif
}

std::shared_ptr<const Json> SceneManager::readJsonFile(const std::string& path, std::string& error) const {
    return Content::json(path, error);
}

bool SceneManager::loadBuildList() {
    std::string err;
    auto doc = readJsonFile(contentDir_ + "/build.json", err);
    if (!doc || !doc->is_object() || !(*doc)["scenes"].is_array()) {
        Log::error("Build list not read: " +
                   (err.empty() ? std::string("build.json has no \"scenes\" array") : err));
        return false;
    }
    // The former list is emptied only after the new file has proved usable, so a failed read
    // leaves it as it was.
    build_.clear();
    for (auto& s : (*doc)["scenes"]) {
        if (s.is_string() && plainName(s.get<std::string>())) {
            build_.push_back(s.get<std::string>());
        } else {
            // Left-out entries take no position: "A", 5, "B" gives "B" index 1, not 2. The replace
            // handler is there because dump throws on invalid UTF-8 by default.
            Log::error("Build list: " + s.dump(-1, ' ', false, Json::error_handler_t::replace) +
                       " is not a plain scene name; left out");
        }
    }
    return true;
}

// A name listed twice gives its first position, and an unknown name gives -1, which callers use as
// the test for membership in the build.
int SceneManager::buildIndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < build_.size(); ++i)
        if (build_[i] == name) return static_cast<int>(i);
    return -1;
}

std::string SceneManager::scenePath(const std::string& name) const {
    return contentDir_ + "/scenes/" + name + ".json";
}

// Only notes the request, so the calling code's scene stays alive until applyPending runs. A
// second request before then overwrites the first.
bool SceneManager::loadScene(const std::string& name) {
    if (buildIndexOf(name) < 0) {
        Log::error("Failed to load scene '" + name + "': it is not in the build list");
        return false;
    }
    pending_ = true;
    pendingName_ = name;
    pendingIndex_ = buildIndexOf(name);
    return true;
}

// Checks the range, then goes through the name, so both forms of the call leave the same kind of
// request.
bool SceneManager::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
        Log::error(logLine("Failed to load scene at build position ", buildIndex, ": the build has ",
                           build_.size(), " scenes"));
        return false;
    }
    return loadScene(build_[static_cast<std::size_t>(buildIndex)]);
}

// The result is never null: a refused load comes back already finished and failed, so a caller
// that polls it sees an end. The build index is fixed here, at the time of the request.
std::shared_ptr<AsyncSceneLoad> SceneManager::loadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncSceneLoad>();
    op->name_ = name;
    op->buildIndex_ = buildIndexOf(name);
    if (op->buildIndex_ < 0) {
        Log::error("Failed to load scene '" + name + "': it is not in the build list");
        op->failed_ = true;
        op->finished_ = true;
        return op;
    }
    // One background load at a time: a second one would orphan a held load, which then
    // could never activate nor report that it will not.
    if (async_) {
        Log::error("Failed to load scene '" + name + "': the background load of '" + async_->name_ +
                   "' has not activated yet");
        op->failed_ = true;
        op->finished_ = true;
        return op;
    }
    std::string path = scenePath(name);
    // The task gets a plain pointer because op itself stores the task's future; async_ keeps op
    // alive until applyPending takes it over.
    AsyncSceneLoad* raw = op.get();
    op->work_ = std::async(std::launch::async, [this, raw, path] {
        std::string err;
        raw->parsed_ = readJsonFile(path, err);
        raw->error_ = err;
        // Set last, so that whoever sees finished_ as true also finds parsed_ and error_ filled
        // in.
        raw->finished_ = true;
    });
    async_ = op;
    return op;
}

// Waits for the reading only; the switch of scene is still left to applyPending. It uses wait()
// and not get(), which would use up the future that applyPending reads later.
void SceneManager::waitForBackgroundLoad() {
    if (async_ && async_->work_.valid()) async_->work_.wait();
}

std::string SceneManager::activeSceneName() const {
    return engine_.activeScene().name;
}
int SceneManager::activeBuildIndex() const {
    return engine_.activeScene().buildIndex;
}

// Carries out at most one scene change per call. A direct request goes first and returns, so a
// background load that is ready as well stays in async_ for a later call.
void SceneManager::applyPending() {
    // With this wait, the call in which a background load activates does not depend on how fast
    // the disk was.
    if (deterministicLoads_) waitForBackgroundLoad();
    if (pending_) {
        // Cleared before the attempt, so a scene that cannot be read is reported once and not
        // tried again on each call.
        pending_ = false;
        std::string err;
        auto doc = readJsonFile(scenePath(pendingName_), err);
        if (!doc)
            Log::error("Failed to load scene '" + pendingName_ + "': " + err);
        else if (replaceScene(*doc, pendingName_, pendingIndex_, pendingName_ + ".json"))
            releaseFreeMemory();
        return;
    }
    // A load held by allowSceneActivation stays here with its parsed document. A read that failed
    // also passes this test, since it counts as finished, and is reported below.
    if (async_ && !async_->failed_ && async_->finished_ && async_->allowSceneActivation) {
        auto op = async_;
        // async_ is emptied before the scene is replaced, which frees the slot for a new
        // background load; the local op keeps the document alive meanwhile.
        async_.reset();
        // finished_ is set inside the task, slightly before it returns; get() waits for the return
        // itself.
        if (op->work_.valid()) op->work_.get();
        if (!op->parsed_) {
            Log::error("Failed to load scene '" + op->name_ + "': " + op->error_);
            op->failed_ = true;
            return;
        }
        if (replaceScene(*op->parsed_, op->name_, op->buildIndex_, op->name_ + ".json")) {
            op->activated_ = true;
            releaseFreeMemory();
        } else {
            op->failed_ = true;
        }
    }
}

// Replaces the scene at once, without waiting for applyPending. A name outside the build list is
// accepted and gets build index -1.
bool SceneManager::loadSceneFromJson(const Json& doc, const std::string& name, const std::string& file) {
    return replaceScene(doc, name, buildIndexOf(name), file);
}

// The new scene is built completely before the old one is touched, so a false result leaves the
// running scene as it was. Errors that are not fatal do not prevent the change.
bool SceneManager::replaceScene(const Json& doc, const std::string& name, int buildIndex,
                                const std::string& file) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        Log::error("Failed to load scene '" + name + "': " + file + " has no \"objects\" array");
        return false;
    }
    Staged staged(kMaxObjectsPerScene);
    ReadContext ctx;
    // An object may refer to one that comes later in the file, so lookups wait until the whole
    // scene is staged.
    ctx.deferReferences = true;
    ctx.loadTemplate = [this](const std::string& n) { return loadTemplate(n); };
    // References resolve inside the new scene first, then among the survivors.
    ctx.resolve = [&staged, &ctx, &file, this](const std::string& path) -> GameObject* {
        // Both groups are counted together: one "Door" in the new scene and one among the
        // survivors make 2, which is reported although the new scene's object is taken.
        std::size_t matches =
            countMatches(staged.roots, path) + countMatches(engine_.sceneByHandle(0)->roots, path);
        if (matches > 1)
            ctx.errors.push_back(file + ": reference '" + path + "' is ambiguous: " +
                                 std::to_string(matches) + " objects have that path; the first is used");
        std::string_view p(path);
        auto slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        // The search goes on when a root has the right name but lacks the rest of the path: with
        // two roots "A", "A/B" is found even if only the second has a "B".
        for (GameObject* r : staged.roots)
            if (r->name() == first) {
                if (slash == std::string_view::npos) return r;
                if (Transform* t = r->transform().find(p.substr(slash + 1))) return &t->gameObject();
            }
        for (GameObject* r : engine_.sceneByHandle(0)->roots)
            if (r->name() == first) {
                if (slash == std::string_view::npos) return r;
                if (Transform* t = r->transform().find(p.substr(slash + 1))) return &t->gameObject();
            }
        return nullptr;
    };
    std::string fatal;
    if (!build(doc["objects"], staged, ctx, file, fatal)) {
        Log::error("Failed to load scene '" + name + "': " + fatal);
        return false; // staged objects are dropped without any callback
    }
    // Must come after build and before the objects move to the engine, because the resolver walks
    // staged.roots. The old scene is not searched, as its objects are about to go.
    ctx.runDeferred();
    lastErrors_ = ctx.errors.size();
    for (auto& e : ctx.errors)
        Log::error(e);

    // The old scene goes, then the new one becomes live.
    int old = engine_.activeScene().handle;
    engine_.unloadScene(old);
    int h = engine_.newSceneHandle(name, buildIndex);
    engine_.setActiveScene(h);
    engine_.adopt(std::move(staged.objects), staged.roots, h, nullptr);
    Log::info("Scene '" + name + "' loaded");
    return true;
}

// Stops at the first entry that fails. Objects staged up to then stay in out, and the caller
// discards them together.
bool SceneManager::build(const Json& objects, Staged& out, ReadContext& ctx, const std::string& file,
                         std::string& fatal) {
    for (const auto& j : objects) {
        GameObject* go = buildObject(j, out, nullptr, ctx, file, fatal, 0);
        if (!go) return false;
        out.roots.push_back(go);
    }
    return true;
}

// The order lets an entry override its template: the template's tree is built first, then this
// entry's properties and component fields are set over it, and its children are added to those the
// template brought. Null means that fatal holds the reason; lesser errors go to ctx and the object
// is kept.
GameObject* SceneManager::buildObject(const Json& j, Staged& out, Transform* parent, ReadContext& ctx,
                                      const std::string& file, std::string& fatal, int depth) {
    if (!checkEntry(j, out, file, fatal, depth)) return nullptr;
    GameObject* go = j.contains("template") ? buildFromTemplate(j, out, parent, ctx, file, fatal, depth)
                                            : &stage(out, "GameObject", parent);
    if (!go) return nullptr;

    // The entry's own name is preferred because applyProperties has not yet given it to the
    // object, which at this point still has the default or the template's name.
    const std::string objLabel = [&] {
        std::string n =
            j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : go->name();
        return parent ? parent->gameObject().path() + "/" + n : n;
    }();
    auto where = [&](const std::string& what) { return file + ": object '" + objLabel + "'" + what; };

    applyProperties(j, *go, ctx, where);
    if (j.contains("components") && !addComponents(j, *go, ctx, where, fatal)) return nullptr;
    if (j.contains("children")) {
        const Json& ch = j["children"];
        if (!ch.is_array()) {
            fatal = where(": \"children\" must be an array");
            return nullptr;
        }
        for (const auto& cj : ch)
            if (!buildObject(cj, out, &go->transform(), ctx, file, fatal, depth + 1)) return nullptr;
    }
    return go;
}

// Runs before anything is staged for the entry. With a limit of 64, depths 0 to 64 pass and 65
// fails. The depth check stops endless nesting; the object count stops templates that stay shallow
// but multiply at each level.
bool SceneManager::checkEntry(const Json& j, const Staged& out, const std::string& file, std::string& fatal,
                              int depth) {
    if (depth > kMaxDepth) {
        fatal = file + ": objects nested deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    if (out.objects.size() >= out.maxObjects) {
        fatal = file + ": more than " + std::to_string(out.maxObjects) +
                " objects (templates that use templates expand too far)";
        return false;
    }
    if (!j.is_object()) {
        fatal = file + ": an object entry is " + detail::jsonKind(j) + ", not an object";
        return false;
    }
    if (j.contains("template") && !j["template"].is_string()) {
        fatal = file + ": \"template\" must be a name";
        return false;
    }
    return true;
}

// The list owns the object through a unique_ptr, so the returned reference stays valid when the
// vector grows and when the pointers are later moved to the engine.
GameObject& SceneManager::stage(Staged& out, std::string name, Transform* parent) {
    out.objects.push_back(std::make_unique<GameObject>(std::move(name)));
    GameObject& go = *out.objects.back();
    if (parent) go.transform().setParent(parent, false);
    return go;
}

// Expands the template in place by running its root through buildObject with the same staging
// list, one level deeper. The caller then applies the entry's own keys over the result.
GameObject* SceneManager::buildFromTemplate(const Json& j, Staged& out, Transform* parent, ReadContext& ctx,
                                            const std::string& file, std::string& fatal, int depth) {
    std::string tname = j["template"].get<std::string>();
    auto asset = loadTemplate(tname);
    if (!asset) {
        // The entry still becomes an object, so that the rest of the scene keeps its shape.
        ctx.error(file + ": template '" + tname + "' not found");
        return &stage(out, j.value("name", tname), parent);
    }
    // A template's own references are relative to its root.
    ReadContext inner;
    // Each instance has its own context, so "@/Lid" means the lid of this very instance even when
    // a template occurs many times. Paths without "@" are handed to the outer context.
    inner.deferReferences = true;
    inner.loadTemplate = ctx.loadTemplate;
    GameObject* rootHolder = nullptr;
    inner.resolve = [&rootHolder, &ctx](const std::string& p) -> GameObject* {
        if (!p.empty() && p[0] == '@') return resolveRelative(rootHolder, p);
        return ctx.resolve ? ctx.resolve(p) : nullptr;
    };
    const std::size_t outerCap = out.maxObjects;
    // The tighter limit holds during this expansion only. With 200 objects staged in a scene it
    // becomes 10200; with 95000 it stays at the scene's 100000.
    out.maxObjects = std::min(outerCap, out.objects.size() + kMaxObjectsPerInstantiate);
    GameObject* go = buildObject(asset->root, out, parent, inner, tname + ".json", fatal, depth + 1);
    out.maxObjects = outerCap;
    if (!go) return nullptr;
    // The resolver holds rootHolder by reference, so it has to be set before runDeferred. The
    // deferred steps must run here, because they refer to inner, which ends with this call.
    rootHolder = go;
    inner.runDeferred();
    for (auto& e : inner.errors)
        ctx.errors.push_back(e);
    return go;
}

// No error here is fatal: an unknown key or a value of the wrong kind is recorded, and the
// remaining keys are still applied.
void SceneManager::applyProperties(const Json& j, GameObject& go, ReadContext& ctx,
                                   const std::function<std::string(const std::string&)>& where) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // These keys describe structure and are handled by buildObject itself.
        if (key == "components" || key == "children" || key == "template") continue;
        const ObjectProperty* p = findObjectProperty(key);
        if (!p || !p->stored()) {
            // An older file's spelling of the local pose, unless the entry also has the new one.
            p = legacyPoseKey(key);
            // Skipping the older key makes the result independent of the order in which the keys
            // are visited.
            if (p && j.contains(p->name)) continue;
        }
        if (!p) {
            ctx.errors.push_back(where(": unknown key \"" + key + "\""));
            continue;
        }
        if (!p->set(go, it.value()))
            ctx.errors.push_back(where(", \"" + key + "\": expects " + std::string(p->expects) + ", got " +
                                       it.value().dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
}

// An entry without a usable "type" is fatal, whereas a type that the registry cannot create is
// recorded and skipped, so the object keeps its other components.
bool SceneManager::addComponents(const Json& j, GameObject& go, ReadContext& ctx,
                                 const std::function<std::string(const std::string&)>& where,
                                 std::string& fatal) {
    const Json& comps = j["components"];
    if (!comps.is_array()) {
        fatal = where(": \"components\" must be an array");
        return false;
    }
    // Components a template brought; an entry of the same type sets their fields.
    std::vector<Component*> fromTemplate;
    // The list is taken before any entry is handled, so components attached below never count as
    // the template's.
    if (j.contains("template"))
        for (auto& existing : go.components())
            fromTemplate.push_back(existing.get());
    for (const auto& cj : comps) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            fatal = where(": a component entry needs a \"type\" text");
            return false;
        }
        std::string type = cj["type"].get<std::string>();
        const TypeInfo* ti = Registry::instance().find(type);
        if (!ti || !ti->create) {
            ctx.errors.push_back(where(": unknown component type '" + type + "'"));
            continue;
        }
        Component* c = nullptr;
        // An object already has its Transform, so the entry sets fields on that one and does not
        // attach another.
        if (type == "Transform") {
            c = &go.transform();
        } else {
            for (Component*& t : fromTemplate)
                if (t && t->typeName() == type) {
                    c = t;
                    // Each template component is matched once. If the template brought one
                    // component of a type and the entry lists two, the first sets its fields and
                    // the second is attached as new.
                    t = nullptr;
                    break;
                }
            if (!c) c = &go.attach(ti->create());
        }
        setFields(cj, *c, *ti, ctx, where(", " + type + "."));
    }
    return true;
}

void SceneManager::setFields(const Json& cj, Component& c, const TypeInfo& ti, ReadContext& ctx,
                             const std::string& prefix) {
    for (auto f = cj.begin(); f != cj.end(); ++f) {
        if (f.key() == "type") continue;
        const FieldInfo* fi = Registry::instance().field(ti, f.key());
        // Gives codecs a label for their own errors, such as "Room.json: object 'Door',
        // Hinge.speed".
        ctx.where = prefix + f.key();
        if (!fi) {
            ctx.errors.push_back(ctx.where + ": unknown field");
            continue;
        }
        // The general message is added only if the setter failed without recording anything, so
        // one bad value does not give two errors.
        std::size_t before = ctx.errors.size();
        if (!fi->set(c, f.value(), ctx) && ctx.errors.size() == before)
            ctx.errors.push_back(ctx.where + ": expects " + fi->type + ", got " +
                                 detail::jsonKind(f.value()));
    }
    // Keeps later errors from being blamed on the last field read here.
    ctx.where.clear();
}

// ---------------------------------------------------------------- templates

void SceneManager::addTemplate(const std::string& name, Json root) {
    auto a = std::make_shared<TemplateAsset>();
    a->name = name;
    a->root = std::move(root);
    std::lock_guard lock(templatesMutex_);
    templates_[name] = std::move(a);
}

std::shared_ptr<const TemplateAsset> SceneManager::loadTemplate(const std::string& name) {
    {
        // The lock covers only the lookup and not the file read below. Two threads may therefore
        // read the same file; each gets a complete asset, and the one stored last stays cached.
        std::lock_guard lock(templatesMutex_);
        auto it = templates_.find(name);
        if (it != templates_.end()) return it->second;
    }
    // Template names are plain names inside content/templates.
    if (!plainName(name)) {
        Log::error("Template name refused: '" + name + "'");
        return nullptr;
    }
    std::string err;
    auto doc = readJsonFile(contentDir_ + "/templates/" + name + ".json", err);
    // A failure is not cached, so the next request tries the file again.
    if (!doc) {
        Log::error("Template '" + name + "' not loaded: " + err);
        return nullptr;
    }
    auto a = std::make_shared<TemplateAsset>();
    a->name = name;
    a->root = *doc;
    std::lock_guard lock(templatesMutex_);
    templates_[name] = a;
    return a;
}

Json SceneManager::serialize(const GameObject& root) const {
    return write(root, false);
}

// Writes the full tree without any "template" key, so reading it back needs no template file.
// forClone decides how objects outside the tree are named: by instance id for an immediate copy,
// by path otherwise.
Json SceneManager::write(const GameObject& root, bool forClone) const {
    WriteContext w;
    w.exact = forClone;
    w.reference = [&root, forClone](const GameObject* target) -> Json {
        if (target == &root) return "@";
        if (target->transform().isChildOf(root.transform())) {
            // The path is put together from the target upwards: a "Lid" in a "Box" below the root
            // starts as "Lid", becomes "Box/Lid" and is returned as "@/Box/Lid".
            std::string p = target->name();
            for (const Transform* t = target->transform().parent(); t && t != &root.transform();
                 t = t->parent())
                p = t->gameObject().name() + "/" + p;
            return "@/" + p;
        }
        if (forClone) return kIdentityPrefix + std::to_string(target->instanceId());
        return target->path();
    };
    // A std::function, because the lambda has to call itself for the children.
    std::function<Json(const GameObject&)> write = [&](const GameObject& go) {
        Json o;
        for (const ObjectProperty& p : objectProperties())
            if (p.stored()) o[std::string(p.name)] = p.get(go, w);
        Json comps = Json::array();
        for (auto& c : go.components()) {
            // The Transform is left out of the list because buildObject gives each new object its
            // own; components being removed are not copied.
            if (c.get() == &go.transform() || c->isRemoving()) continue;
            const TypeInfo* ti = Registry::instance().typeOf(*c);
            // A component whose type is not registered could not be created again on reading, so
            // it is left out.
            if (!ti) continue;
            Json cj;
            cj["type"] = ti->name;
            // A read-only field is state the component derives: a copy rebuilds it.
            for (const FieldInfo* f : Registry::instance().fields(*ti))
                if (!hasFlag(f->flags, FieldFlag::ReadOnly)) cj[f->name] = f->get(*c, w);
            comps.push_back(std::move(cj));
        }
        o["components"] = std::move(comps);
        Json ch = Json::array();
        for (Transform* t : go.transform().children())
            ch.push_back(write(t->gameObject()));
        o["children"] = std::move(ch);
        return o;
    };
    return write(root);
}

// An asset's JSON is used as it stands, while a live source is first written to JSON and rebuilt
// from that. Either way the copy is complete, with its references set, before the engine adopts
// it. Null is returned after an empty template or a fatal error.
GameObject* SceneManager::instantiate(const Template& t, Transform* parent) {
    if (!t) {
        Log::error("Instantiate: the template is empty");
        return nullptr;
    }
    Json local;
    const Json* root = nullptr;
    std::string file;
    if (t.asset) {
        root = &t.asset->root;
        file = t.asset->name + ".json";
    } else {
        local = write(*t.source, true);
        // Only the root gets the suffix: "Box" becomes "Box(Clone)", and its children keep their
        // names.
        local["name"] = t.source->name() + "(Clone)";
        root = &local;
        file = t.source->name();
    }
    Staged staged(kMaxObjectsPerInstantiate);
    ReadContext ctx;
    ctx.deferReferences = true;
    ctx.loadTemplate = [this](const std::string& n) { return loadTemplate(n); };
    GameObject* rootObj = nullptr;
    ctx.resolve = [&rootObj, this](const std::string& p) -> GameObject* {
        // This test must come before the one for "@", since both prefixes start with that
        // character.
        if (p.rfind(kIdentityPrefix, 0) == 0) {
            char* end = nullptr;
            long long id = std::strtoll(p.c_str() + 2, &end, 10);
            // The whole rest must be a number: "@#42" is looked up as 42, while "@#42x" resolves
            // to nothing.
            return end && *end == '\0' ? engine_.findById(id) : nullptr;
        }
        if (!p.empty() && p[0] == '@') return resolveRelative(rootObj, p);
        return engine_.findByPath(p);
    };
    std::string fatal;
    rootObj = buildObject(*root, staged, nullptr, ctx, file, fatal, 0);
    if (!rootObj) {
        Log::error("Instantiate failed: " + fatal);
        return nullptr;
    }
    // rootObj has its value by now, which the resolver needs for references that start with "@".
    ctx.runDeferred();
    for (auto& e : ctx.errors)
        Log::error(e);
    if (parent) {
        // Keep the template's local pose under the parent.
    }
    // The instance joins its parent's scene, or the active one without a parent. Moving the list
    // moves only the owning pointers, so rootObj still points to the same object.
    engine_.adopt(std::move(staged.objects), {rootObj},
                  parent ? parent->gameObject().sceneHandle() : engine_.activeScene().handle, parent);
    return rootObj;
}

GameObject* SceneManager::instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                                      Transform* parent) {
    if (!t) {
        Log::error("Instantiate: the template is empty");
        return nullptr;
    }
    // The pose is set before the object becomes live, so creation callbacks see it.
    Template copy = t;
    Json local;
    // The asset is shared with other instances, so the pose is written into a copy of its JSON.
    if (t.asset) {
        local = t.asset->root;
    } else {
        local = write(*t.source, true);
        // The suffix is added here because the other overload will see an asset, and it does not
        // rename those.
        local["name"] = t.source->name() + "(Clone)";
    }
    glm::vec3 lp = position;
    glm::quat lr = rotation;
    // The caller gives a world pose, but the JSON holds a local one. If the parent and the wanted
    // rotation are the same quarter turn, inverse(q) * q gives no local rotation at all.
    if (parent) {
        lp = parent->inverseTransformPoint(position);
        lr = glm::inverse(parent->rotation()) * rotation;
    }
    WriteContext w;
    w.exact = true;
    // The older spellings go and the new keys are overwritten, so the entry holds a single pose.
    // Scale and everything else stay as the template has them.
    local.erase("position");
    local.erase("rotation");
    local["localPosition"] = Codec<glm::vec3>::write(lp, w);
    local["localRotation"] = Codec<glm::quat>::write(lr, w);
    // A temporary asset carries the posed JSON to the other overload. It is not put into
    // templates_, so later instances do not inherit this pose.
    auto asset = std::make_shared<TemplateAsset>();
    asset->name = t.asset ? t.asset->name : t.source->name();
    asset->root = std::move(local);
    Template posed;
    posed.asset = asset;
    posed.name = asset->name;
    return instantiate(posed, parent);
}

GameObject* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
    return Engine::current().scenes().instantiate(t, position, rotation, parent);
}
void Destroy(GameObject& go, float delay) {
    Engine::current().destroy(go, delay);
}
void Destroy(Component& c, float delay) {
    Engine::current().destroy(c, delay);
}

// A live source gives its current rotation; an asset gives what its root entry stores. An empty
// template, or one without a rotation, gives the identity.
glm::quat templateRotation(const Template& t) {
    if (t.source) return t.source->transform().rotation();
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    if (!t.asset || !t.asset->root.is_object()) return q;
    for (const char* key : {"localRotation", "rotation"}) // the second is an older file's spelling
        if (t.asset->root.contains(key)) {
            ReadContext ctx;
            glm::quat read;
            // Read into a separate variable, so a failed read leaves q as the identity. The first
            // key present decides, and the older one is not tried after it.
            if (Codec<glm::quat>::read(t.asset->root[key], read, ctx)) q = read;
            return q;
        }
    return q;
}

} // namespace talon
