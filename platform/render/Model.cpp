/*
 * Turns a binary glTF file into a Model: a node hierarchy, one skin, one welded triangle list,
 * animation clips and one texture. load() looks a name up in a shared cache or reads its bytes and
 * hands them to fromGlb(), where tinygltf parses them and a Builder checks and converts the result
 * step by step. The first failing step ends the build with a message, and no Model is handed out.
 * To draw a pose, globalMatrices() walks the nodes in the parent-first order the Builder made, and
 * skinMatrices() turns the result into one matrix per joint.
 */
#include "platform/render/Model.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "platform/core/Content.h"
#include "platform/core/Log.h"
#include "platform/media/ImageCodec.h"
#include "platform/render/GltfFile.h"

namespace talon {

namespace {

// Far above any figure of the game; they keep a broken file from taking all memory.
constexpr std::size_t maxElements = 1u << 20;
constexpr std::size_t maxFileBytes = 64u << 20;
constexpr std::size_t maxNodes = 4096;
constexpr std::size_t maxJoints = 255; // vertex joint indices are bytes

namespace gl = tinygltf;

// Bytes in one component; 0 marks a type that readAccessor() refuses.
std::size_t componentSize(int type) {
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// Numbers in one element; 0 for the kinds not handled here, which matches no width a caller asks
// for.
int componentCount(int type) {
    switch (type) {
    case TINYGLTF_TYPE_SCALAR:
        return 1;
    case TINYGLTF_TYPE_VEC2:
        return 2;
    case TINYGLTF_TYPE_VEC3:
        return 3;
    case TINYGLTF_TYPE_VEC4:
        return 4;
    case TINYGLTF_TYPE_MAT4:
        return 16;
    default:
        return 0;
    }
}

// Reads one component as a double, which holds every value of these types exactly, 32-bit integers
// included. The normalized flag has no effect on 32-bit integers and floats.
double readComponent(const unsigned char* p, int type, bool normalized) {
    // Copied with memcpy because the data may start at an address that is not aligned for the
    // type.
    auto get = [p](auto v) {
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        double v = get(std::int8_t{});
        // The signed range has one extra negative value: -128 / 127 is about -1.008, so it is cut
        // to -1.
        return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
        double v = get(std::uint8_t{});
        return normalized ? v / 255.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        double v = get(std::int16_t{});
        return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        double v = get(std::uint16_t{});
        return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_INT:
        return get(std::int32_t{});
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        return get(std::uint32_t{});
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
        return get(float{});
    default:
        return 0.0;
    }
}

// Reads an accessor into rows of `width` numbers, checking every offset against its
// buffer. Sparse accessors are refused.
bool readAccessor(const gl::Model& g, int index, std::initializer_list<int> widths, std::vector<double>& out,
                  int& width, std::string& error) {
    if (index < 0 || static_cast<std::size_t>(index) >= g.accessors.size()) {
        error = "accessor " + std::to_string(index) + " does not exist";
        return false;
    }
    const gl::Accessor& a = g.accessors[static_cast<std::size_t>(index)];
    // width is the caller's row length and is set from the file; the check below ensures it is one
    // the caller can handle.
    width = componentCount(a.type);
    std::size_t csize = componentSize(a.componentType);
    if (std::find(widths.begin(), widths.end(), width) == widths.end() || csize == 0) {
        error = "accessor " + std::to_string(index) + " has the wrong type";
        return false;
    }
    // The count is capped before the size arithmetic and before out is resized, so a file cannot
    // ask for a huge allocation just by stating a large count.
    if (a.sparse.isSparse || a.count > maxElements) {
        error = "accessor " + std::to_string(index) + " is sparse or too large";
        return false;
    }
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= g.bufferViews.size()) {
        error = "accessor " + std::to_string(index) + " has no buffer view";
        return false;
    }
    const gl::BufferView& v = g.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= g.buffers.size()) {
        error = "buffer view " + std::to_string(a.bufferView) + " has no buffer";
        return false;
    }
    const auto& data = g.buffers[static_cast<std::size_t>(v.buffer)].data;
    std::size_t element = csize * static_cast<std::size_t>(width);
    // A stride of 0 means that elements are packed, so the step is the element's own size. A
    // larger stride steps over other data interleaved between them.
    std::size_t stride = v.byteStride ? v.byteStride : element;
    // 64-bit sums of values each below 2^32 cannot wrap.
    std::uint64_t viewEnd = static_cast<std::uint64_t>(v.byteOffset) + v.byteLength;
    // The last element needs its own bytes, not a whole stride: 10 elements of 12 bytes at stride
    // 32 from offset 0 need 32 * 9 + 12 = 300 bytes, not 320.
    std::uint64_t need = a.count == 0 ? 0
                                      : static_cast<std::uint64_t>(a.byteOffset) +
                                            static_cast<std::uint64_t>(stride) * (a.count - 1) + element;
    // The accessor must fit in its view and the view in its buffer; either check alone would let a
    // read run past the data.
    if (stride < element || viewEnd > data.size() || need > v.byteLength || v.byteOffset > (1ull << 40) ||
        a.byteOffset > (1ull << 40)) {
        error = "accessor " + std::to_string(index) + " reaches outside its buffer";
        return false;
    }
    out.resize(a.count * static_cast<std::size_t>(width));
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    // The output is packed whatever the stride was: component c of element i lands at i * width +
    // c.
    for (std::size_t i = 0; i < a.count; ++i)
        for (int c = 0; c < width; ++c)
            out[i * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] = readComponent(
                base + i * stride + static_cast<std::size_t>(c) * csize, a.componentType, a.normalized);
    return true;
}

// False for NaN, which is not equal to itself, for infinities and for magnitudes of 1e30 or more.
// The limit is far below a float's maximum of about 3.4e38, so a double that passes stays finite
// as a float.
bool finite(double v) {
    return v == v && v < 1e30 && v > -1e30;
}

// A 16-number matrix wins over separate parts. It is split into translation, rotation and scale
// because poses and animation tracks work on those; skew and perspective are dropped. Parts the
// file leaves out keep NodeTransform's defaults.
NodeTransform nodeTransform(const gl::Node& n) {
    NodeTransform t;
    if (n.matrix.size() == 16) {
        glm::dmat4 m;
        // glTF and glm both store matrices column by column, so the numbers copy straight across.
        for (int i = 0; i < 16; ++i)
            glm::value_ptr(m)[i] = n.matrix[static_cast<std::size_t>(i)];
        glm::vec3 skew;
        glm::vec4 perspective;
        glm::decompose(glm::mat4(m), t.scale, t.rotation, t.translation, skew, perspective);
        return t;
    }
    if (n.translation.size() == 3)
        t.translation = glm::vec3(n.translation[0], n.translation[1], n.translation[2]);
    // The file stores x, y, z, w, while the quaternion is constructed with w first.
    if (n.rotation.size() == 4)
        t.rotation =
            glm::normalize(glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                     static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) t.scale = glm::vec3(n.scale[0], n.scale[1], n.scale[2]);
    return t;
}

// One bad number here would spread through globalMatrices() to every node below this one.
bool validTransform(const NodeTransform& t) {
    for (int i = 0; i < 3; ++i)
        if (!finite(t.translation[i]) || !finite(t.scale[i])) return false;
    for (int i = 0; i < 4; ++i)
        if (!finite(t.rotation[i])) return false;
    return true;
}

// Fills a Model from the parsed file. It holds references only, so the file, the model and the
// error string must outlive it. Use it for a single build(): the steps append to the model's lists
// and expect them empty at the start.
class Builder {
  public:
    Builder(const gl::Model& g, Model& m, std::string& error) : g_(g), m_(m), error_(error) {}

    // The order matters: nodes() makes the parents, the node order and the rest matrices, and
    // skin() the joints, all of which meshes() reads. && stops at the first step that fails, so
    // its message is the one kept.
    bool build() { return nodes() && skin() && meshes() && animations() && texture(); }

  private:
    // Returns false in every case, so that a step can store its reason and stop in one statement.
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    // Copies names and rest transforms, links each child to its parent and lists the nodes parents
    // first.
    bool nodes() {
        if (g_.nodes.size() > maxNodes) return fail("too many nodes");
        m_.nodes.resize(g_.nodes.size());
        for (std::size_t i = 0; i < g_.nodes.size(); ++i) {
            m_.nodes[i].name = g_.nodes[i].name;
            m_.nodes[i].rest = nodeTransform(g_.nodes[i]);
            if (!validTransform(m_.nodes[i].rest))
                return fail("node " + std::to_string(i) + " has no valid transform");
        }
        for (std::size_t i = 0; i < g_.nodes.size(); ++i)
            for (int c : g_.nodes[i].children) {
                // A child that already has a parent is refused, which also catches one listed
                // twice. So each node has at most one parent, and walking upwards has a single
                // path.
                if (c < 0 || static_cast<std::size_t>(c) >= g_.nodes.size() ||
                    m_.nodes[static_cast<std::size_t>(c)].parent >= 0 || static_cast<std::size_t>(c) == i)
                    return fail("node " + std::to_string(i) + " has a bad child");
                m_.nodes[static_cast<std::size_t>(c)].parent = static_cast<int>(i);
            }
        // Parents before children; a node left over sits on a cycle.
        std::vector<std::vector<int>> children(m_.nodes.size());
        for (std::size_t i = 0; i < m_.nodes.size(); ++i)
            if (m_.nodes[i].parent >= 0)
                children[static_cast<std::size_t>(m_.nodes[i].parent)].push_back(static_cast<int>(i));
        for (std::size_t i = 0; i < m_.nodes.size(); ++i)
            if (m_.nodes[i].parent < 0) m_.order.push_back(static_cast<int>(i));
        // The list grows while it is walked: it starts with the roots, and each node visited
        // appends its children. With root 2, children 0 and 1 of 2, and child 3 of 0, the order
        // becomes 2, 0, 1, 3.
        for (std::size_t k = 0; k < m_.order.size(); ++k)
            for (int c : children[static_cast<std::size_t>(m_.order[k])])
                m_.order.push_back(c);
        // Two nodes that are each other's child both have a parent, so neither is a root, the walk
        // never reaches them and the order stays short.
        if (m_.order.size() != m_.nodes.size()) return fail("the node hierarchy has a cycle");
        // Comes last because globalMatrices() needs the finished order. primitive() uses these
        // matrices to place meshes.
        m_.globalMatrices(m_.restPose(), rest_);
        return true;
    }

    // Finds the skin and copies its joints and inverse bind matrices. A file without a skin is
    // accepted: the joint list stays empty and vertices are placed by their nodes alone.
    bool skin() {
        // The first skin a mesh uses is the model's skin.
        int use = -1;
        for (const gl::Node& n : g_.nodes)
            if (n.mesh >= 0 && n.skin >= 0) {
                use = n.skin;
                break;
            }
        // Kept so that primitive() can tell nodes that use this skin from nodes that name another
        // one, whose meshes are treated as rigid.
        skin_ = use;
        if (use < 0) return true;
        if (static_cast<std::size_t>(use) >= g_.skins.size())
            return fail("a node names a skin that does not exist");
        const gl::Skin& s = g_.skins[static_cast<std::size_t>(use)];
        if (s.joints.empty() || s.joints.size() > maxJoints)
            return fail("the skin has no joints or too many");
        for (int j : s.joints) {
            if (j < 0 || static_cast<std::size_t>(j) >= g_.nodes.size())
                return fail("a skin joint does not exist");
            m_.joints.push_back(j);
        }
        // Identity is what glTF prescribes for a skin without inverse bind matrices.
        m_.inverseBind.assign(s.joints.size(), glm::mat4(1.0f));
        if (s.inverseBindMatrices >= 0) {
            std::vector<double> v;
            int w = 0;
            if (!readAccessor(g_, s.inverseBindMatrices, {16}, v, w, error_)) return false;
            // Extra matrices beyond the joint count are accepted and ignored.
            if (v.size() < s.joints.size() * 16) return fail("the skin has too few inverse bind matrices");
            for (std::size_t j = 0; j < s.joints.size(); ++j)
                for (int k = 0; k < 16; ++k) {
                    if (!finite(v[j * 16 + static_cast<std::size_t>(k)]))
                        return fail("an inverse bind matrix is not finite");
                    glm::value_ptr(m_.inverseBind[j])[k] =
                        static_cast<float>(v[j * 16 + static_cast<std::size_t>(k)]);
                }
        }
        return true;
    }

    // The joint a rigid (unskinned) mesh node follows: itself or its nearest joint ancestor.
    int jointOf(int node) const {
        // The loop ends because nodes() has refused cycles. The result is a position in the joint
        // list, not a node index: with joints {4, 7}, node 9 below node 7 gives 1. It is -1 when
        // no joint lies on the way up.
        for (int n = node; n >= 0; n = m_.nodes[static_cast<std::size_t>(n)].parent) {
            auto it = std::find(m_.joints.begin(), m_.joints.end(), n);
            if (it != m_.joints.end()) return static_cast<int>(it - m_.joints.begin());
        }
        return -1;
    }

    // Goes by nodes, not by the file's meshes: a mesh that two nodes use is added twice, each copy
    // placed by its own node, and a mesh no node uses is left out. Everything ends up in one
    // vertex list and one index list.
    bool meshes() {
        for (int node : m_.order) {
            const gl::Node& n = g_.nodes[static_cast<std::size_t>(node)];
            if (n.mesh < 0) continue;
            if (static_cast<std::size_t>(n.mesh) >= g_.meshes.size())
                return fail("a node names a mesh that does not exist");
            for (const gl::Primitive& p : g_.meshes[static_cast<std::size_t>(n.mesh)].primitives)
                if (!primitive(node, n, p)) return false;
        }
        // This also protects vertices.front() below: an index is stored only if its vertex exists,
        // so having indices means having vertices.
        if (m_.indices.empty()) return fail("the file has no triangles");
        // Done once after all primitives, so that equal vertices from different primitives merge
        // too.
        m_.weldVertices();
        // The bounds cover the stored positions, before any skinning; a pose can move vertices
        // outside them.
        m_.boundsMin = m_.boundsMax = m_.vertices.front().position;
        for (const ModelVertex& v : m_.vertices) {
            m_.boundsMin = glm::min(m_.boundsMin, v.position);
            m_.boundsMax = glm::max(m_.boundsMax, v.position);
        }
        return true;
    }

    // An absent attribute is not an error: out stays empty, and primitive() then uses a default.
    // One that is present must have exactly one row per position, because the same vertex number
    // indexes them all.
    bool attribute(const gl::Primitive& p, const char* name, std::initializer_list<int> widths,
                   std::vector<double>& out, int& width, std::size_t count) {
        auto it = p.attributes.find(name);
        if (it == p.attributes.end()) return true;
        if (!readAccessor(g_, it->second, widths, out, width, error_)) return false;
        if (out.size() / static_cast<std::size_t>(width) != count)
            return fail(std::string(name) + " has the wrong count");
        return true;
    }

    // Appends one triangle list to the model: reads the arrays, works out where the node puts
    // them, writes the vertices, then the indices. A failure can leave some vertices behind, which
    // does no harm as fromGlb() then drops the whole model.
    bool primitive(int node, const gl::Node& n, const gl::Primitive& p) {
        // A mode of -1 means that none was set, which counts as triangles.
        if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return true; // lines and points are not drawn
        auto pos = p.attributes.find("POSITION");
        if (pos == p.attributes.end()) return fail("a primitive has no positions");
        std::vector<double> P, N, C, T, J, W, I;
        int pw = 0, nw = 0, cw = 0, tw = 0, jw = 0, ww = 0, iw = 0;
        if (!readAccessor(g_, pos->second, {3}, P, pw, error_)) return false;
        std::size_t count = P.size() / 3;
        if (!attribute(p, "NORMAL", {3}, N, nw, count) || !attribute(p, "COLOR_0", {3, 4}, C, cw, count) ||
            !attribute(p, "TEXCOORD_0", {2}, T, tw, count) || !attribute(p, "JOINTS_0", {4}, J, jw, count) ||
            !attribute(p, "WEIGHTS_0", {4}, W, ww, count))
            return false;
        // Without an index list the vertices are used in file order, three to a triangle. Writing
        // that out as 0, 1, 2 and so on lets both cases share the code below.
        if (p.indices >= 0) {
            if (!readAccessor(g_, p.indices, {1}, I, iw, error_)) return false;
        } else {
            I.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                I[i] = static_cast<double>(i);
        }
        // The limits apply to the whole model, so what is already stored counts too. They also
        // keep every vertex number well within 32 bits.
        if (m_.vertices.size() + count > maxElements || m_.indices.size() + I.size() > 3 * maxElements)
            return fail("the model is too large");
        // White leaves vertex colours unchanged when there is no usable material.
        glm::vec4 base(1.0f);
        if (p.material >= 0 && static_cast<std::size_t>(p.material) < g_.materials.size()) {
            const auto& f =
                g_.materials[static_cast<std::size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) base = glm::vec4(f[0], f[1], f[2], f[3]);
        }
        // Skinning needs the model's own skin on the node and both joints and weights on the
        // vertices. If one is missing the mesh is rigid and follows a joint as a whole.
        bool skinnedHere = n.skin >= 0 && n.skin == skin_ && !J.empty() && !W.empty();
        int rigidJoint = skinnedHere ? -1 : jointOf(node);
        // Rigid parts follow their joint: place them so that the joint's rest skinning matrix
        // brings them back to where the node puts them.
        glm::mat4 place = rest_[static_cast<std::size_t>(node)];
        if (rigidJoint >= 0) {
            auto j = static_cast<std::size_t>(rigidJoint);
            // At rest, skinMatrices() multiplies by the joint's rest matrix times its inverse bind
            // matrix; the inverse here cancels that. With a joint 2 up, an identity inverse bind
            // and a mesh node 3 up, vertices are stored 1 up, and the joint adds the 2 back.
            place = glm::inverse(rest_[static_cast<std::size_t>(m_.joints[j])] * m_.inverseBind[j]) * place;
        }
        // glTF has a skinned mesh ignore its own node's transform, since the joints alone place
        // it.
        if (skinnedHere) place = glm::mat4(1.0f);
        // The inverse transpose keeps normals at right angles to the surface under uneven scale:
        // where x is stretched by 2, a normal's x is halved before it is brought back to unit
        // length.
        glm::mat3 normalPlace = glm::transpose(glm::inverse(glm::mat3(place)));
        // The file's indices count from this primitive's own first vertex. With 100 vertices
        // already stored, index 2 becomes 102.
        auto first = static_cast<std::uint32_t>(m_.vertices.size());
        for (std::size_t i = 0; i < count; ++i) {
            ModelVertex v;
            glm::vec3 q(P[i * 3], P[i * 3 + 1], P[i * 3 + 2]);
            if (!finite(q.x) || !finite(q.y) || !finite(q.z)) return fail("a position is not finite");
            v.position = glm::vec3(place * glm::vec4(q, 1.0f));
            glm::vec3 nn =
                N.empty() ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(N[i * 3], N[i * 3 + 1], N[i * 3 + 2]);
            nn = normalPlace * nn;
            float len = glm::length(nn);
            // A zero normal, or a NaN or infinite one from a node scaled flat, points straight up
            // instead. NaN fails the first comparison.
            v.normal = len > 1e-12f && finite(len) ? nn / len : glm::vec3(0.0f, 1.0f, 0.0f);
            glm::vec4 c(1.0f);
            if (!C.empty()) {
                // Colours may come as three or four numbers per vertex, so the row length follows
                // the file; with three, alpha is 1.
                auto w = static_cast<std::size_t>(cw);
                c = glm::vec4(C[i * w], C[i * w + 1], C[i * w + 2], cw == 4 ? C[i * w + 3] : 1.0);
            }
            v.color = glm::clamp(c * base, 0.0f, 1.0f);
            if (!T.empty()) v.uv = glm::vec2(T[i * 2], T[i * 2 + 1]);
            if (skinnedHere) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) {
                    double j = J[i * 4 + static_cast<std::size_t>(k)];
                    float w = static_cast<float>(W[i * 4 + static_cast<std::size_t>(k)]);
                    // Negative, NaN and infinite weights count as 0. A slot without weight has no
                    // effect, so its joint number is not checked and is stored as 0.
                    if (!(w > 0.0f) || !finite(w)) w = 0.0f;
                    if (w > 0.0f && !(j >= 0 && j < static_cast<double>(m_.joints.size())))
                        return fail("a vertex names a joint the skin does not have");
                    // The number fits a byte because skin() allows at most 255 joints.
                    v.joints[k] = w > 0.0f ? static_cast<std::uint8_t>(j) : 0;
                    v.weights[k] = w;
                    sum += w;
                }
                // Scaled to add up to 1, so that blending does not grow or shrink the mesh: 0.6
                // and 0.6 become 0.5 and 0.5. A vertex with no weight at all follows joint 0
                // fully.
                v.weights = sum > 0.0f ? v.weights / sum : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
            } else if (!m_.joints.empty()) {
                // One joint gets the full weight, so a rigid part moves as a single piece.
                v.joints[0] = static_cast<std::uint8_t>(std::max(rigidJoint, 0));
                v.weights = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
            }
            m_.vertices.push_back(v);
        }
        if (I.size() % 3) return fail("a primitive's index count is not a multiple of three");
        // Checked against this primitive's own count before the offset is added; otherwise a bad
        // index could land on a vertex of another primitive. The negated test refuses NaN as well.
        for (double i : I) {
            if (!(i >= 0 && i < static_cast<double>(count))) return fail("an index is out of range");
            m_.indices.push_back(first + static_cast<std::uint32_t>(i));
        }
        return true;
    }

    // Each channel becomes one track: a node, what it changes, and key times with one vec4 each
    // (xyz for translation and scale, xyzw for rotation). The clip's length is the latest key of
    // its tracks unless the file asks for more.
    bool animations() {
        for (const gl::Animation& a : g_.animations) {
            AnimationClip clip;
            clip.name = a.name;
            for (const gl::AnimationChannel& ch : a.channels) {
                if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size())
                    return fail("clip '" + a.name + "' names a sampler that does not exist");
                if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= m_.nodes.size())
                    return fail("clip '" + a.name + "' moves a node that does not exist");
                AnimationTrack t;
                t.node = ch.target_node;
                int width = 3;
                if (ch.target_path == "translation")
                    t.path = AnimationTrack::Path::Translation;
                else if (ch.target_path == "rotation")
                    t.path = AnimationTrack::Path::Rotation, width = 4;
                else if (ch.target_path == "scale")
                    t.path = AnimationTrack::Path::Scale;
                else
                    continue; // morph weights: not drawn
                const gl::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
                bool cubic = s.interpolation == "CUBICSPLINE";
                t.interpolation = s.interpolation == "STEP" ? AnimationTrack::Interpolation::Step
                                                            : AnimationTrack::Interpolation::Linear;
                std::vector<double> in, out;
                int iw = 0, ow = 0;
                if (!readAccessor(g_, s.input, {1}, in, iw, error_) ||
                    !readAccessor(g_, s.output, {width}, out, ow, error_))
                    return false;
                // Cubic keys hold (in-tangent, value, out-tangent): the values alone, joined linearly.
                std::size_t per = cubic ? 3 : 1;
                // A cubic rotation with 5 keys must hold 5 * 3 * 4 = 60 numbers. Refusing an empty
                // key list is also what makes times.back() valid below.
                if (in.empty() || out.size() != in.size() * per * static_cast<std::size_t>(width))
                    return fail("clip '" + a.name + "' has keys and values that do not pair up");
                for (std::size_t k = 0; k < in.size(); ++k) {
                    // Times start at 0 or later and never go back, but two keys may share a time.
                    if (!finite(in[k]) || in[k] < 0.0 || (k > 0 && in[k] < in[k - 1]))
                        return fail("clip '" + a.name + "' has key times out of order");
                    glm::vec4 v(0.0f);
                    for (int c = 0; c < width; ++c) {
                        // For cubic keys the + 1 steps over the in-tangent: key 2 of a cubic
                        // translation starts at (2 * 3 + 1) * 3 = 21. For the others it starts at
                        // 2 * 3 = 6.
                        double x = out[(k * per + (cubic ? 1 : 0)) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(c)];
                        if (!finite(x)) return fail("clip '" + a.name + "' has a value that is not finite");
                        v[c] = static_cast<float>(x);
                    }
                    // A quaternion of almost no length describes no rotation and could not be
                    // normalized, so the identity takes its place. Others keep the length they
                    // have in the file.
                    if (t.path == AnimationTrack::Path::Rotation && glm::length(v) < 1e-6f)
                        v = glm::vec4(0, 0, 0, 1);
                    t.times.push_back(static_cast<float>(in[k]));
                    t.values.push_back(v);
                }
                clip.length = std::max(clip.length, t.times.back());
                clip.tracks.push_back(std::move(t));
            }
            // A clip may say it lasts longer than its last key.
            if (a.extras.IsObject() && a.extras.Has("length") && a.extras.Get("length").IsNumber()) {
                double l = a.extras.Get("length").GetNumberAsDouble();
                // The stated length can only extend the clip. A shorter one is ignored, as it
                // would cut off keys.
                if (finite(l) && l > clip.length) clip.length = static_cast<float>(l);
            }
            m_.clips.push_back(std::move(clip));
        }
        return true;
    }

    // Takes the first material whose base colour texture leads to an image. Textures are optional,
    // so this step cannot fail: a broken reference moves on to the next material, and an unusable
    // image leaves the model without a texture.
    bool texture() {
        for (const gl::Material& mat : g_.materials) {
            int t = mat.pbrMetallicRoughness.baseColorTexture.index;
            if (t < 0 || static_cast<std::size_t>(t) >= g_.textures.size()) continue;
            int src = g_.textures[static_cast<std::size_t>(t)].source;
            if (src < 0 || static_cast<std::size_t>(src) >= g_.images.size()) continue;
            const gl::Image& img = g_.images[static_cast<std::size_t>(src)];
            // The byte count must match the stated size, so that a later reader can find pixels by
            // width and height.
            if (img.width > 0 && img.height > 0 && img.component == 4 &&
                img.image.size() ==
                    static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4) {
                m_.texture.width = img.width;
                m_.texture.height = img.height;
                m_.texture.rgba = img.image;
            }
            break; // one texture per model
        }
        return true;
    }

    const gl::Model& g_;
    Model& m_;
    std::string& error_;
    // Each node's matrix at rest with all its parents applied, indexed like the nodes.
    std::vector<glm::mat4> rest_;
    int skin_ = -1;
};

// Images inside the file go through our own decoders, into RGBA.
bool decodeImage(gl::Image* image, const int, std::string* err, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
    // tinygltf calls this for images while it loads the file; the unnamed arguments are not used.
    ImageLimits limits;
    limits.maxWidth = limits.maxHeight = 4096;
    // Stricter than the side limits together: 4096 x 512 is within it, 4096 x 4096 is not.
    limits.maxPixels = 2048ull * 2048ull;
    ImageResult r = talon::decodeImage(
        std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(std::max(size, 0))), limits);
    if (!r) {
        // Appended rather than assigned, as err may already hold other messages.
        if (err) *err += "image: " + r.error;
        return false;
    }
    image->width = r.image->width;
    image->height = r.image->height;
    // Four components of 8 bits describe the RGBA bytes moved in below; Builder::texture() takes
    // no other layout.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(r.image->rgba);
    return true;
}

// A model file never makes us read or write other files.
bool noFileExists(const std::string&, void*) {
    return false;
}
std::string noExpand(const std::string& path, void*) {
    // The path comes back as it is, with no home directory or environment variable filled in.
    return path;
}
bool noRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "external file '" + path + "' refused";
    return false;
}
bool noWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing refused";
    return false;
}

// Loaded models by name, plus the names that failed, so that a broken file is not read and logged
// again at each request. The mutex guards both. std::less<> lets a string_view be looked up
// without making a string.
struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Model>, std::less<>> models;
    std::set<std::string, std::less<>> failed;
};

// Built on the first call, and only once even if several threads make it together.
Cache& cache() {
    static Cache c;
    return c;
}

// Accepts a relative path of non-empty parts joined by '/', so that the name stays below the
// models folder. Refused are for instance "/a", "a//b", "a/" and "../a", and names with a
// backslash.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    // With <= instead of <, a trailing slash yields one more, empty part: for "a/" the last round
    // starts at 2, the end of the name, and refuses it.
    for (std::size_t at = 0; at <= name.size();) {
        std::size_t end = std::min(name.find('/', at), name.size());
        if (name.substr(at, end - at) == ".." || name.substr(at, end - at).empty()) return false;
        at = end + 1;
    }
    return true;
}

} // namespace

// The first clip of that name, or null. The pointer leads into this model's own list, so it must
// not be used after the model is gone.
const AnimationClip* Model::clip(std::string_view clipName) const {
    for (const AnimationClip& c : clips)
        if (c.name == clipName) return &c;
    return nullptr;
}

// The first node of that name, or -1; glTF does not require names to be unique.
int Model::nodeIndex(std::string_view nodeName) const {
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == nodeName) return static_cast<int>(i);
    return -1;
}

// A pose has one transform per node, at the node's index.
Pose Model::restPose() const {
    Pose p(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
        p[i] = nodes[i].rest;
    return p;
}

// Keeps the first copy of each distinct vertex, in order of appearance, and points the indices at
// it: A, B, A becomes A, B with the map 0, 1, 0. Triangles keep their number and order. Every
// index must already be in range.
void Model::weldVertices() {
    // Vertices compare by their bytes: only exact copies merge.
    static_assert(sizeof(ModelVertex) == 17 * sizeof(float), "ModelVertex has no padding");
    // Hash and equality both go by the bytes, so they agree as the map requires. Padding would
    // hold arbitrary bytes and make equal vertices differ. 0.0 and -0.0 have different bytes and
    // do not merge.
    struct Bytes {
        std::size_t operator()(const ModelVertex& v) const {
            std::size_t h = 1469598103934665603ull;
            const auto* p = reinterpret_cast<const unsigned char*>(&v);
            for (std::size_t i = 0; i < sizeof v; ++i)
                h = (h ^ p[i]) * 1099511628211ull;
            return h;
        }
        bool operator()(const ModelVertex& a, const ModelVertex& b) const {
            return std::memcmp(&a, &b, sizeof a) == 0;
        }
    };
    std::unordered_map<ModelVertex, std::uint32_t, Bytes, Bytes> seen;
    seen.reserve(vertices.size());
    std::vector<ModelVertex> kept;
    std::vector<std::uint32_t> to(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The offered number is right only for a new vertex. If an equal one is there, emplace
        // changes nothing and it->second is the earlier copy's number.
        auto [it, added] = seen.emplace(vertices[i], static_cast<std::uint32_t>(kept.size()));
        if (added) kept.push_back(vertices[i]);
        to[i] = it->second;
    }
    for (std::uint32_t& i : indices)
        i = to[i];
    vertices = std::move(kept);
}

// Multiplies each node's local matrix by its parent's finished one, in a single pass without
// recursion. This works only because the order puts parents first. Nodes beyond the end of a short
// pose stay at rest.
void Model::globalMatrices(const Pose& pose, std::vector<glm::mat4>& out) const {
    out.resize(nodes.size());
    for (int i : order) {
        auto n = static_cast<std::size_t>(i);
        glm::mat4 local = n < pose.size() ? pose[n].matrix() : nodes[n].rest.matrix();
        int parent = nodes[n].parent;
        out[n] = parent >= 0 ? out[static_cast<std::size_t>(parent)] * local : local;
    }
}

// Gives one matrix per joint, in the order the vertices' joint numbers use. The inverse bind
// matrix first takes a vertex into the joint's own space, then the joint's global matrix carries
// it to the pose.
void Model::skinMatrices(const Pose& pose, std::vector<glm::mat4>& out) const {
    // Scratch space that keeps its memory from call to call; being per thread, it lets several
    // threads work out poses at once.
    thread_local std::vector<glm::mat4> global;
    globalMatrices(pose, global);
    out.resize(joints.size());
    for (std::size_t j = 0; j < joints.size(); ++j)
        out[j] = global[static_cast<std::size_t>(joints[j])] * inverseBind[j];
}

// Parses a whole file held in memory. Returns null with the reason in error on failure; the
// parser's warnings are dropped.
std::shared_ptr<const Model> Model::fromGlb(std::span<const std::uint8_t> bytes, std::string name,
                                            std::string& error) {
    // The upper limit also means that the cast of the size to unsigned int below loses nothing.
    if (bytes.size() < 20 || bytes.size() > maxFileBytes) {
        error = "not a binary glTF file of a usable size";
        return nullptr;
    }
    gl::TinyGLTF loader;
    // The image decoder and file callbacks must be set before loading, because the parser calls
    // them as it goes.
    loader.SetImageLoader(&decodeImage, nullptr);
    loader.SetFsCallbacks({&noFileExists, &noExpand, &noRead, &noWrite, nullptr});
    gl::Model g;
    std::string err, warn;
    if (!loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(),
                                     static_cast<unsigned int>(bytes.size()))) {
        error = err.empty() ? "not a valid glTF file" : err;
        // The parser's messages can end in line breaks, which are cut off so that the reason fits
        // into a log line.
        while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
            error.pop_back();
        return nullptr;
    }
    auto m = std::make_shared<Model>();
    m->name = std::move(name);
    Builder b(g, *m, error);
    // The model becomes visible to others only after every step has passed, and then as const.
    if (!b.build()) return nullptr;
    return m;
}

// The lock is held during reading and parsing, so threads asking for the same name load it once;
// requests for other models wait meanwhile. Null means that the model cannot be had.
std::shared_ptr<const Model> Model::load(std::string_view name) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    if (auto it = c.models.find(name); it != c.models.end()) return it->second;
    // A failed name keeps failing without another log line until clearCache() is called.
    if (c.failed.count(name)) return nullptr;
    auto refuse = [&](const std::string& why) -> std::shared_ptr<const Model> {
        Log::error("model '" + std::string(name) + "': " + why);
        c.failed.emplace(name);
        return nullptr;
    };
    // Checked before the name becomes part of a path.
    if (!safeName(name)) return refuse("not a model name");
    std::string error;
    auto bytes = Content::readBytes(Content::file("models", name, ".glb"), maxFileBytes, error);
    if (!bytes) return refuse(error);
    auto m = fromGlb(*bytes, std::string(name), error);
    if (!m) return refuse(error);
    c.models.emplace(std::string(name), m);
    return m;
}

// One shared model made in code, outside the cache, so clearCache() does not touch it. It has no
// nodes and no joints, which makes skinMatrices() return an empty list.
std::shared_ptr<const Model> Model::placeholder() {
    // A small pink diamond: plainly not part of the world.
    static const std::shared_ptr<const Model> marker = [] {
        auto m = std::make_shared<Model>();
        m->name = "placeholder";
        const glm::vec3 tips[6] = {{0.2f, 0.25f, 0}, {-0.2f, 0.25f, 0}, {0, 0.5f, 0},
                                   {0, 0, 0},        {0, 0.25f, 0.2f},  {0, 0.25f, -0.2f}};
        // Corners are ordered so that cross(b - a, c - a) points outward. For the first face, tips
        // 2, 4 and 0, it is (0.05, 0.04, 0.05), away from the centre.
        const int faces[8][3] = {{2, 4, 0}, {2, 1, 4}, {2, 5, 1}, {2, 0, 5},
                                 {3, 0, 4}, {3, 4, 1}, {3, 1, 5}, {3, 5, 0}};
        for (const auto& f : faces) {
            glm::vec3 a = tips[f[0]], b = tips[f[1]], c = tips[f[2]];
            glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
            // Each face gets its own three corners, 24 in all, because a shared corner could carry
            // only one normal and the flat facets would be lost.
            for (glm::vec3 p : {a, b, c}) {
                ModelVertex v;
                v.position = p;
                v.normal = n;
                v.color = glm::vec4(1.0f, 0.25f, 0.75f, 1.0f);
                m->indices.push_back(static_cast<std::uint32_t>(m->vertices.size()));
                m->vertices.push_back(v);
            }
        }
        // Written out by hand from the tips above; change them together.
        m->boundsMin = glm::vec3(-0.2f, 0.0f, -0.2f);
        m->boundsMax = glm::vec3(0.2f, 0.5f, 0.2f);
        return m;
    }();
    return marker;
}

// Forgets failures as well as models, so the next load() reads the file again. Models that are
// still held elsewhere stay alive through their shared pointers.
void Model::clearCache() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.models.clear();
    c.failed.clear();
}

} // namespace talon
