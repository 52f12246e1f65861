// Affine matrix with QTransform's arithmetic for the affine case.
#include "matrix.h"
#include "geoshape.h"

#include <cmath>

namespace Kavrela {

static constexpr double kDegToRad = 0.017453292519943295;

Matrix::Matrix() : m_11(1), m_12(0), m_21(0), m_22(1), m_dx(0), m_dy(0) {}

// The bool parameter is ignored and only selects an overload; the result is the identity all the
// same.
Matrix::Matrix(bool) : Matrix() {}

Matrix::Matrix(double m11, double m12, double m21, double m22, double dx, double dy, bool)
    : m_11(m11), m_12(m12), m_21(m21), m_22(m22), m_dx(dx), m_dy(dy)
{
}

double Matrix::determinant() const
{
    return m_11 * m_22 - m_21 * m_12;
}

bool Matrix::isInvertible() const
{
    // A NaN determinant fails the comparison and so counts as invertible.
    return !(std::fabs(determinant()) <= 1e-12);
}

Matrix Matrix::inverted(bool *invertible) const
{
    // Only a determinant of exactly 0 is refused, unlike in isInvertible(), which takes 1e-12 and
    // less as zero. The identity is then returned, so a caller that must know has to pass
    // invertible.
    const double det = m_11 * m_22 - m_12 * m_21;
    if (det == 0) {
        if (invertible)
            *invertible = false;
        return Matrix(true);
    }
    if (invertible)
        *invertible = true;
    const double r = 1.0 / det;
    return Matrix(m_22 * r, -m_12 * r, -m_21 * r, m_11 * r, (m_21 * m_dy - m_22 * m_dx) * r,
                  (m_12 * m_dx - m_11 * m_dy) * r, true);
}

QPointF Matrix::map(const QPointF &p) const
{
    return QPointF(m_11 * p.x() + m_21 * p.y() + m_dx, m_12 * p.x() + m_22 * p.y() + m_dy);
}

void Matrix::map(QPointF *p) const
{
    if (p)
        *p = map(*p);
}

GeoShape Matrix::map(const GeoShape &shape) const
{
    GeoShape r;
    r.reserve(shape.size());
    for (const QPointF &p : shape)
        r.append(map(p));
    return r;
}

Matrix &Matrix::translate(double dx, double dy)
{
    // The shift is given in the matrix's own coordinates and goes through its linear part: after
    // scale(2, 2), translate(3, 0) adds 6 to m_dx.
    m_dx += dx * m_11 + dy * m_21;
    m_dy += dx * m_12 + dy * m_22;
    return *this;
}

Matrix &Matrix::rotate(double a)
{
    double sina;
    double cosa;
    // Quarter turns take exact values, because sin() and cos() of the rounded radians would leave
    // tiny remainders, such as about 6e-17 for the cosine of 90 degrees, in axis-parallel
    // matrices.
    if (a == 90. || a == -270.) {
        sina = 1;
        cosa = 0;
    } else if (a == 270. || a == -90.) {
        sina = -1;
        cosa = 0;
    } else if (a == 180.) {
        sina = 0;
        cosa = -1;
    } else {
        const double b = a * kDegToRad;
        sina = std::sin(b);
        cosa = std::cos(b);
    }
    const double m11 = cosa * m_11 + sina * m_21;
    const double m12 = cosa * m_12 + sina * m_22;
    const double m21 = -sina * m_11 + cosa * m_21;
    const double m22 = -sina * m_12 + cosa * m_22;
    m_11 = m11;
    m_12 = m12;
    m_21 = m21;
    m_22 = m22;
    return *this;
}

Matrix &Matrix::scale(double sx, double sy)
{
    m_11 *= sx;
    m_12 *= sx;
    m_21 *= sy;
    m_22 *= sy;
    return *this;
}

Matrix &Matrix::shear(double sh, double sv)
{
    // All four values are computed from the old elements before any is stored. On the identity,
    // shear(2, 0) maps (1, 1) to (3, 1).
    const double m11 = m_11 + sv * m_21;
    const double m12 = m_12 + sv * m_22;
    const double m21 = m_21 + sh * m_11;
    const double m22 = m_22 + sh * m_12;
    m_11 = m11;
    m_12 = m12;
    m_21 = m21;
    m_22 = m22;
    return *this;
}

} // namespace Kavrela
