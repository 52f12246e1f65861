// 2-D affine transform with the arithmetic of QTransform's affine case.
// Shared by both model generations: include the generation's matrix.h.
#pragma once

#include <QPointF>

KAV_GENERATION_BEGIN

class GeoShape;

class KAV_GENERATION_EXPORT Matrix
{
public:
    Matrix();
    Matrix(const Matrix &other) = default;
    Matrix &operator=(const Matrix &other) = default;

    double m11() const { return m_11; }
    double m12() const { return m_12; }
    double m21() const { return m_21; }
    double m22() const { return m_22; }
    double dx() const { return m_dx; }
    double dy() const { return m_dy; }

    double determinant() const;
    bool isInvertible() const;
    Matrix inverted(bool *invertible = nullptr) const;

    QPointF map(const QPointF &p) const;
    void map(QPointF *p) const;
    // Each generation maps its own polygon type.
    GeoShape map(const GeoShape &shape) const;

    Matrix &translate(double dx, double dy);
    Matrix &translate(const QPointF &v) { return translate(v.x(), v.y()); }
    Matrix &rotate(double degrees);
    Matrix &scale(double sx, double sy);
    Matrix &shear(double sh, double sv);

private:
    explicit Matrix(bool);
    Matrix(double m11, double m12, double m21, double m22, double dx, double dy, bool);

    double m_11, m_12, m_21, m_22, m_dx, m_dy;
};

KAV_GENERATION_END
