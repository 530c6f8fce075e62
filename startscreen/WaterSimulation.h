#pragma once

#include <QSizeF>

/// A plain triple of floats: a point or a direction on the water grid.
struct Float3
{
    float x = 0;
    float y = 0;
    float z = 0;

    Float3 operator-(const Float3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    Float3 operator+(const Float3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    /// The cross product this x o.
    Float3 cross(const Float3 &o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    /// This divided by its length.
    Float3 normalized() const;
};

/// The water of the start screen's ripple background, without any OpenGL: a
/// square grid of 126 x 126 vertices (x, z from 0 to 125) whose heights move
/// by a damped spring coupling to the four neighbours. Each step also fills
/// the triangle strips that draw it (strip s joins rows s and s + 1, 252
/// vertices of x, height, z), the vertex normals and, from them, the picture
/// and reflection texture coordinates of every strip vertex.
///
/// Border vertices never move. Drops are impulses consumed by the next step;
/// two drops on one vertex before a step count once. Every array is a fixed
/// member: a step allocates nothing. The object is about 1.5 MB, so make it
/// on the heap. Any one thread.
class WaterSimulation
{
public:
    static constexpr int gridSize = 126;
    static constexpr int stripCount = gridSize - 1;
    static constexpr int stripVertexCount = 2 * gridSize;
    static constexpr float heightCoupling = 1.07f;
    static constexpr float velocityCoupling = 0.08f;
    static constexpr float timeStep = 0.232f;
    static constexpr double damping = -0.0135;
    static constexpr float dropImpulse = -3.92f;
    /// Grid cells across the widget's width and its height, for drops.
    static constexpr float cellsAcross = 120.0f;
    static constexpr float pictureStep = 0.008f;
    static constexpr float pictureOffset = 0.1f;
    static constexpr float reflectionScale = 1.25f;

    WaterSimulation();

    /// Flattens the water and forgets pending drops.
    void resetField();
    /// A drop on vertex (x, z), clamped to the grid.
    void addDrop(int x, int z);
    /// The vertex a drop at (px, py) of an area of `size` pixels lands on:
    /// 120 cells span the width and the height; positions outside the area,
    /// and an empty area, are clamped to the grid.
    static void cellAt(float px, float py, QSizeF size, int *x, int *z);

    /// One step of the water: forces, integration with the strip vertices,
    /// face and vertex normals, texture coordinates.
    void step();

    void computeForces();
    void integrate();
    void computeFaceNormals();
    void computeVertexNormals();
    void computeTexCoords();

    /// Whether every height and velocity was below `settledLevel` after the
    /// last step (the water looks flat; true before any step).
    bool isSettled() const { return m_settled; }
    static constexpr float settledLevel = 1e-3f;

    float heightAt(int x, int z) const { return height[x][z]; }
    float velocityAt(int x, int z) const { return velocity[x][z]; }
    float dropAt(int x, int z) const { return drops[x][z]; }
    const Float3 &vertexNormal(int x, int z) const { return vertexNormals[x][z]; }

    /// Strip s's vertices: 252 x (x, y, z).
    const float *stripVertices(int s) const { return m_stripVertices[s]; }
    /// Strip s's coordinates in the current picture: 252 x (u, v).
    const float *stripTexCoords(int s) const { return m_stripTexCoords[s]; }
    /// Strip s's coordinates in the reflection picture: 252 x (u, v).
    const float *stripReflectionCoords(int s) const { return m_stripReflectionCoords[s]; }

private:
    float height[gridSize][gridSize];
    float force[gridSize][gridSize];
    float velocity[gridSize][gridSize];
    float drops[gridSize][gridSize];
    /// Normals of the two triangles of each quad; only 125 x 125 are used.
    Float3 faceNormals[2][gridSize][gridSize];
    Float3 vertexNormals[gridSize][gridSize];
    float m_stripVertices[stripCount][stripVertexCount * 3];
    float m_stripTexCoords[stripCount][stripVertexCount * 2];
    float m_stripReflectionCoords[stripCount][stripVertexCount * 2];
    bool m_settled = true;
};
