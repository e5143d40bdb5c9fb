#include "gameplay/CMCatMullRomSpline.h"

CMCatMullRomSpline* CMCatMullRomSpline::create(CMGameLayer* gameLayer) {
    auto* spline = new CMCatMullRomSpline();
    return engine::finishCreate(spline, spline->initWithGameLayer(gameLayer));
}

bool CMCatMullRomSpline::initWithGameLayer(CMGameLayer* gameLayer) {
    gameLayer_ = gameLayer;
    return true;
}

PointArray* CMCatMullRomSpline::simplifyLang(int lookAhead, int tolerance, PointArray* points) {
    (void)lookAhead;
    (void)tolerance;
    return points;
}

int CMCatMullRomSpline::recursiveToleranceBar(PointArray* points, int start, int lookAhead, int tolerance) {
    (void)points;
    (void)start;
    (void)tolerance;
    return lookAhead > 0 ? lookAhead : 0;
}

PointArray* CMCatMullRomSpline::getAllPoints(int segments, PointArray* points) {
    (void)segments;
    return points;
}

engine::Vec2 CMCatMullRomSpline::catmullRom(float t, engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2,
                                            engine::Vec2 p3) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

PointArray* CMCatMullRomSpline::keep(PointArray* array) {
    return array;
}
