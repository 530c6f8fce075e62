/*
 * Moves a square grid of water heights one time step at a time and derives from it the data for
 * drawing the surface. Pending drops feed the forces, forces change velocities, velocities change
 * heights, and heights give face normals, then vertex normals, then texture coordinates. Each
 * later phase reads arrays filled by an earlier one, so they must run in the order step() shows,
 * though a caller may do other work between them, as the paint code does.
 */
#include "startscreen/WaterSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Float3 Float3::normalized() const
{
    const float length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

WaterSimulation::WaterSimulation()
{
    resetField();
    std::memset(faceNormals, 0, sizeof faceNormals);
    std::memset(m_stripTexCoords, 0, sizeof m_stripTexCoords);
    std::memset(m_stripReflectionCoords, 0, sizeof m_stripReflectionCoords);
    // Until the first step the strips lie flat, the normals point up.
    for (int x = 0; x < gridSize; ++x) {
        for (int z = 0; z < gridSize; ++z)
            vertexNormals[x][z] = {0, 1, 0};
    }
    for (int s = 0; s < stripCount; ++s) {
        for (int x = 0; x < gridSize; ++x) {
            float *v = m_stripVertices[s] + 6 * x;
            v[0] = float(x), v[1] = 0, v[2] = float(s);
            v[3] = float(x), v[4] = 0, v[5] = float(s + 1);
        }
    }
}

// The strips, normals and texture coordinates keep their last shape until the next phases rewrite
// them.
void WaterSimulation::resetField()
{
    std::memset(height, 0, sizeof height);
    std::memset(force, 0, sizeof force);
    std::memset(velocity, 0, sizeof velocity);
    std::memset(drops, 0, sizeof drops);
    m_settled = true;
}

void WaterSimulation::addDrop(int x, int z)
{
    x = x < 0 ? 0 : (x > gridSize - 1 ? gridSize - 1 : x);
    z = z < 0 ? 0 : (z > gridSize - 1 ? gridSize - 1 : z);
    drops[x][z] = dropImpulse;
}

namespace {

// Truncates a grid position towards zero and clamps it to the grid; NaN and
// infinities (an empty area) clamp too, never reaching the integer cast.
int clampedCell(float position)
{
    // Negated on purpose: a comparison with NaN is false, so 0 / 0 from an empty area ends here,
    // which "position < 0" would let through.
    if (!(position >= 0.0f))
        return 0;
    if (position >= float(WaterSimulation::gridSize - 1))
        return WaterSimulation::gridSize - 1;
    return int(position);
}

} // namespace

// In an area 400 pixels wide, px = 200 gives 0.5 x 120 = cell 60, and the right edge gives 120,
// still below the last index 125.
void WaterSimulation::cellAt(float px, float py, QSizeF size, int *x, int *z)
{
    *x = clampedCell(px / float(size.width()) * cellsAcross);
    *z = clampedCell(py / float(size.height()) * cellsAcross);
}

void WaterSimulation::step()
{
    computeForces();
    integrate();
    computeFaceNormals();
    computeVertexNormals();
    computeTexCoords();
}

void WaterSimulation::computeForces()
{
    // Only inner vertices have four neighbours to read. The border's force stays 0 from
    // resetField(), which holds the border still.
    for (int x = 1; x < gridSize - 1; ++x) {
        for (int z = 1; z < gridSize - 1; ++z) {
            const float h = height[x][z];
            const float v = velocity[x][z];
            float f = 0;
            f += -heightCoupling * (h - height[x - 1][z]);
            f -= velocityCoupling * (v - velocity[x - 1][z]);
            f += -heightCoupling * (h - height[x + 1][z]);
            f -= velocityCoupling * (v - velocity[x + 1][z]);
            f += -heightCoupling * (h - height[x][z - 1]);
            f -= velocityCoupling * (v - velocity[x][z - 1]);
            f += -heightCoupling * (h - height[x][z + 1]);
            f -= velocityCoupling * (v - velocity[x][z + 1]);
            f += drops[x][z];
            force[x][z] = f;
            drops[x][z] = 0;
        }
    }
}

void WaterSimulation::integrate()
{
    float largest = 0;
    for (int x = 0; x < gridSize; ++x) {
        for (int z = 0; z < gridSize; ++z) {
            // All forces are complete by now, so no vertex reacts to a neighbour already moved. A
            // lone drop on flat water gives velocity -3.92 x 0.232 = -0.909 and, after the 1.35 %
            // loss below, height -0.897.
            velocity[x][z] += force[x][z] * timeStep;
            height[x][z] += velocity[x][z];
            const double h = height[x][z];
            height[x][z] = float(h + h * damping);
            largest = std::max({largest, std::fabs(height[x][z]), std::fabs(velocity[x][z])});
        }
    }
    // Velocity counts too, because water can pass through height 0 while still moving.
    m_settled = largest < settledLevel;
    for (int s = 0; s < stripCount; ++s) {
        float *v = m_stripVertices[s];
        for (int x = 0; x < gridSize; ++x, v += 6) {
            v[1] = height[x][s];
            v[4] = height[x][s + 1];
        }
    }
}

void WaterSimulation::computeFaceNormals()
{
    for (int x = 0; x < gridSize - 1; ++x) {
        for (int z = 0; z < gridSize - 1; ++z) {
            const Float3 p0{float(x), height[x][z], float(z)};
            const Float3 p1{float(x + 1), height[x + 1][z], float(z)};
            const Float3 p2{float(x), height[x][z + 1], float(z + 1)};
            const Float3 p3{float(x + 1), height[x + 1][z + 1], float(z + 1)};
            // This operand order gives both cross products y = 1 before scaling, so normals point
            // up and no length is 0. Heights 1, 0, 0 at p0, p1, p2 give (1, 1, 1).
            faceNormals[0][x][z] = (p0 - p1).cross(p2 - p1).normalized();
            faceNormals[1][x][z] = (p2 - p1).cross(p3 - p1).normalized();
        }
    }
}

void WaterSimulation::computeVertexNormals()
{
    const int last = gridSize - 1;
    for (int x = 0; x < gridSize; ++x) {
        for (int z = 0; z < gridSize; ++z) {
            // A vertex is p0, p1, p2 or p3 of up to four quads: p0 touches only triangle 0, p3
            // only triangle 1, p1 and p2 both. Inner vertices thus sum six normals, corner (0, 0)
            // one.
            Float3 sum;
            if (x < last && z < last)
                sum = sum + faceNormals[0][x][z];
            if (x > 0 && z < last)
                sum = sum + faceNormals[0][x - 1][z] + faceNormals[1][x - 1][z];
            if (x < last && z > 0)
                sum = sum + faceNormals[0][x][z - 1] + faceNormals[1][x][z - 1];
            if (x > 0 && z > 0)
                sum = sum + faceNormals[1][x - 1][z - 1];
            vertexNormals[x][z] = sum.normalized();
        }
    }
}

void WaterSimulation::computeTexCoords()
{
    for (int s = 0; s < stripCount; ++s) {
        float *picture = m_stripTexCoords[s];
        float *reflection = m_stripReflectionCoords[s];
        for (int x = 0; x < gridSize; ++x) {
            for (int row = 0; row < 2; ++row, picture += 2, reflection += 2) {
                const int z = s + row;
                const Float3 &n = vertexNormals[x][z];
                // Flat water has n.x = 0, so x = 125 maps to 125 x 0.008 = 1, the picture's far
                // edge; a tilt shifts the lookup by at most 0.1.
                picture[0] = float(x) * pictureStep + n.x * pictureOffset;
                picture[1] = float(z) * pictureStep + n.z * pictureOffset;
                reflection[0] = 0.5f + n.x * reflectionScale;
                reflection[1] = 0.5f + n.z * reflectionScale;
            }
        }
    }
}
