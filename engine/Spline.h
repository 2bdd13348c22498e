#pragma once
// A spline of nodes in its object's local space, and a bender that lays a
// mesh along it. Headless: the bender keeps the length of its source mesh and
// the scale and bent fraction the game asked for; the front end draws them.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"

#include <vector>

namespace engine {

// `direction` is a point, not a vector: the curve leaves the node heading for
// it and arrives at the node from its mirror image.
struct SplineNode {
    Vec3 position{};
    Vec3 direction{0, 0, 1};
    friend bool operator==(const SplineNode&, const SplineNode&) = default;
};

class Spline : public Component {
public:
    // Cubic Bézier segments are measured by this many chords each.
    static constexpr int kSamplesPerSegment = 32;

    size_t NodeCount() const { return nodes_.size(); }
    const SplineNode& Node(size_t i) const { return nodes_.at(i); }
    void SetNode(size_t i, SplineNode node);
    void AddNode(SplineNode node);
    void RemoveNode(size_t i);

    // 0 with fewer than two nodes.
    float Length() const;
    // Point of segment `segment` (node i to i + 1) at parameter t in 0..1.
    Vec3 SegmentPoint(size_t segment, float t) const;

private:
    std::vector<SplineNode> nodes_;
    mutable float length_ = 0;
    mutable bool dirty_ = false;
};

class SplineMeshBender : public Component {
public:
    Ref<Spline> spline;
    float sourceLength = 1; // the source mesh's extent along its axis

    // Starts over: the mesh at the start of the spline, nothing bent.
    void Init();
    float SourceMeshLength() const { return sourceLength; }
    void ScaleMesh(Vec3 scale) { scale_ = scale; }
    // Bends the mesh along the spline up to this fraction (0..1) of its length.
    void BendTo(float fraction);

    bool Initialized() const { return initCount_ > 0; }
    int InitCount() const { return initCount_; }
    Vec3 MeshScale() const { return scale_; }
    float Fraction() const { return fraction_; }
    // How far along the spline the mesh now reaches.
    float BentLength() const;

private:
    Vec3 scale_{1, 1, 1};
    float fraction_ = 0;
    int initCount_ = 0;
};

} // namespace engine
